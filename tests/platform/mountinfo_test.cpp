/*
 * Checks the parsing of mount and swap tables in the text form the kernel gives them, including
 * the octal escapes in their paths.
 */
#include "platform/mountinfo.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(MountInfo, ReadsDeviceMountPointAndSource) {
  // The lines carry one, two and no optional fields before the lone hyphen, so the source has to
  // be found from the hyphen and not by a fixed column.
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 7:3 / /mnt/my\\040disk rw master:2 shared:9 - ext4 /dev/loop3 rw\n"
      "31 22 0:5 / /proc rw - proc proc rw\n";
  std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].device, "8:1");
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/my disk");
  EXPECT_EQ(mounts[1].source, "/dev/loop3");
  EXPECT_EQ(mounts[2].mountPoint, "/proc");
}

TEST(MountInfo, DecodesOctalEscapesOnly) {
  EXPECT_EQ(DecodeMountEscapes("a\\040b\\011c\\134d"), "a b\tc\\d");
  // An escape needs three octal digits after the backslash; anything else stays as it is,
  // backslash included.
  EXPECT_EQ(DecodeMountEscapes("a\\04"), "a\\04");
  EXPECT_EQ(DecodeMountEscapes("a\\x40"), "a\\x40");
}

TEST(MountInfo, SwapAreasSkipTheHeader) {
  const char* text =
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
      "/dev/sdb2                               partition\t8388604\t\t0\t\t-2\n"
      "/swap\\040file                           file\t\t1048572\t\t0\t\t-3\n";
  // The column titles must not become an entry, and swap paths are decoded like mount points.
  EXPECT_EQ(ParseSwaps(text), (std::vector<std::string>{"/dev/sdb2", "/swap file"}));
}

}  // namespace
}  // namespace vesk
