/*
 * Checks how the mount points of a disk are gathered into one comma-separated text. The fixture
 * writes a small sysfs tree and a mountinfo file, and MountPointList joins the two by device
 * number, or by source name where the number is anonymous. The cases cover order, escapes,
 * separators, the length limit and missing input.
 */
#include "drive/mountpoints.h"

#include <gtest/gtest.h>

#include <string>

#include "faketree.h"

namespace vesk {
namespace {

// One mountinfo line for a mount of device (major:minor) at mountPoint (escaped as the kernel does).
std::string MountLine(int id, const std::string& device, const std::string& mountPoint,
                      const std::string& source) {
  return std::to_string(id) + " 1 " + device + " / " + mountPoint + " rw,relatime shared:1 - ext4 " + source +
         " rw\n";
}

class MountPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // sdb: partitions 1, 2 and 10 (sorted as numbers, not names); sdc: mounted whole; sdd: unmounted.
    tree_.Attribute("sys/block/sdb/dev", "8:16");
    tree_.Attribute("sys/block/sdb/sdb1/partition", "1");
    // Each partition's number pair is what ties it to its mountinfo lines, so these values must
    // agree with those passed to MountLine below.
    tree_.Attribute("sys/block/sdb/sdb1/dev", "8:17");
    tree_.Attribute("sys/block/sdb/sdb10/partition", "10");
    tree_.Attribute("sys/block/sdb/sdb10/dev", "8:26");
    tree_.Attribute("sys/block/sdb/sdb2/partition", "2");
    tree_.Attribute("sys/block/sdb/sdb2/dev", "8:18");
    // A subfolder with no partition attribute, which must not be taken for a partition.
    tree_.Folder("sys/block/sdb/queue");
    tree_.Attribute("sys/block/sda/dev", "8:0");
    tree_.Attribute("sys/block/sda/sda1/partition", "1");
    tree_.Attribute("sys/block/sda/sda1/dev", "8:1");
    tree_.Attribute("sys/block/sdc/dev", "8:32");
    tree_.Attribute("sys/block/sdd/dev", "8:48");
    std::string info;
    info += MountLine(20, "8:1", "/", "/dev/sda1");  // another disk
    // Far too long for the list. It has to be left out whole, and the later mount of the same
    // partition, /mnt/ten, must still appear.
    info += MountLine(21, "8:26", "/srv/" + std::string(4000, 'x'), "/dev/sdb10");
    info += MountLine(22, "8:18", "/mnt/data", "/dev/sdb2");
    info += MountLine(23, "8:17", "/mnt/my\\040disk", "/dev/sdb1");
    info += MountLine(24, "8:26", "/mnt/ten", "/dev/sdb10");
    info += MountLine(25, "0:45", "/mnt/sub,volume", "/dev/sdb2");  // btrfs: anonymous device number
    info += MountLine(26, "8:32", "/media/whole", "/dev/sdc");
    info += MountLine(27, "8:17", "/mnt/\xE4\xB8\xAD\xE6\x96\x87", "/dev/sdb1");  // UTF-8 path
    tree_.Write("mountinfo", info);
    roots_.sysfs = tree_.Path("sys");
    roots_.mountinfo = tree_.Path("mountinfo");
  }

  testing::FakeTree tree_;
  SystemRoots roots_;
};

// Partition order goes first, then the order of mountinfo, so both sdb1 mounts precede /mnt/data.
// A comma inside a path becomes a semicolon, as the comma separates entries, and \040 is turned
// back into a space.
TEST_F(MountPoints, ListTheDisksMountsInPartitionOrder) {
  struct Case {
    const char* disk;
    std::string expected;
  } cases[] = {
      {"sdb", "/mnt/my disk,/mnt/中文,/mnt/data,/mnt/sub;volume,/mnt/ten"},
      {"sda", "/"},
      {"sdc", "/media/whole"},
      {"sdd", ""},
      {"sdz", ""},  // no such disk
  };
  for (const Case& c : cases) EXPECT_EQ(MountPointList(roots_, c.disk), c.expected) << c.disk;
}

// Each path has 200 bytes, so five with four commas make 1004. The sixth would bring it to 1205
// and is dropped entirely, with no cut-off path and no trailing comma.
TEST_F(MountPoints, AppendOnlyWholeMountPointsThatFit) {
  std::string info;
  for (int i = 0; i < 6; ++i)
    info += MountLine(40 + i, "8:48", "/" + std::string(199, char('a' + i)), "/dev/sdd");
  tree_.Write("mountinfo", info);
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += (i ? "," : "") + ("/" + std::string(199, char('a' + i)));
  ASSERT_EQ(expected.size(), 1004u);  // a sixth would need 201 bytes more
  EXPECT_EQ(MountPointList(roots_, "sdd"), expected);
}

// An unreadable mount table gives the same empty text as a disk with no mounts.
TEST_F(MountPoints, NoMountInfoGivesNoLetters) {
  roots_.mountinfo = tree_.Path("missing");
  EXPECT_EQ(MountPointList(roots_, "sdb"), "");
}

}  // namespace
}  // namespace vesk
