/*
 * Checks how the block devices in a /sys/block folder become the list of drives: which names count
 * as whole disks, in what order they come and what an entry carries. FakeSysBlock builds such a
 * folder from plain files, so the tests need neither root nor real disks. ReadDriveCatalogue gets
 * that folder and an optional allow list. The order of names is also tested on its own through
 * NaturalNameLess.
 */
#include "platform/drivecatalogue.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// A /sys/block made of directories and small files in a temporary folder.
class FakeSysBlock {
 public:
  FakeSysBlock() {
    // mkdtemp writes the final name into this string's own buffer, so the string must not be
    // const.
    std::string pattern = ::testing::TempDir() + "sysblock-XXXXXX";
    root_ = mkdtemp(pattern.data());
  }
  ~FakeSysBlock() { std::system(("rm -rf '" + root_ + "'").c_str()); }

  // Adding a name again keeps its folder and rewrites its files. An empty diskseq writes no such
  // file, as on a kernel that lacks it, and a backing file marks a loop device as attached.
  void Add(const std::string& name, const std::string& dev, const std::string& diskseq = "",
           bool backingFile = false) {
    std::string dir = root_ + "/" + name;
    mkdir(dir.c_str(), 0755);
    Write(dir + "/dev", dev + "\n");
    if (!diskseq.empty()) Write(dir + "/diskseq", diskseq + "\n");
    if (backingFile) {
      mkdir((dir + "/loop").c_str(), 0755);
      Write(dir + "/loop/backing_file", "/images/" + name + ".img\n");
    }
  }
  const std::string& Root() const { return root_; }

 private:
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  std::string root_;
};

std::vector<std::string> Names(const std::vector<CatalogueEntry>& entries) {
  std::vector<std::string> names;
  for (const CatalogueEntry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST(DriveCatalogue, ListsWholeDisksByKindInNaturalOrder) {
  FakeSysBlock sys;
  // The ram, zram, dm, md and sr devices, the boot and rpmb areas of mmcblk0 and the path device
  // nvme0c0n1 must all be left out of the result.
  for (const char* name :
       {"sdb", "loop10", "sdaa", "ram0", "zram0", "dm-0", "md0", "sr0", "mmcblk0boot0", "mmcblk0rpmb",
        "mmcblk0", "hda", "vda", "nvme1n1", "nvme0n10", "nvme0c0n1", "nvme0n1", "sdz", "sda"})
    sys.Add(name, "8:0");
  sys.Add("loop2", "7:2", "", true);
  // The loop above added loop10 without a backing file; this call gives it one and a new device
  // number, so it is listed.
  sys.Add("loop10", "7:10", "", true);
  sys.Add("loop3", "7:3");  // detached: no backing file
  // A null allow list means no restriction.
  EXPECT_EQ(Names(ReadDriveCatalogue(sys.Root(), nullptr)),
            (std::vector<std::string>{"sda", "sdb", "sdz", "sdaa", "nvme0n1", "nvme0n10", "nvme1n1", "vda",
                                      "hda", "mmcblk0", "loop2", "loop10"}));
}

TEST(DriveCatalogue, EntriesCarryPathDeviceNumberAndDiskseq) {
  FakeSysBlock sys;
  sys.Add("sda", "8:16", "42");
  sys.Add("vda", "254:0");
  std::vector<CatalogueEntry> entries = ReadDriveCatalogue(sys.Root(), nullptr);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].devicePath, "/dev/sda");
  // The dev file holds the text "8:16", major before minor; the entry holds the combined number.
  EXPECT_EQ(entries[0].deviceNumber, makedev(8, 16));
  EXPECT_EQ(entries[0].diskseq, 42u);
  EXPECT_EQ(entries[1].deviceNumber, makedev(254, 0));
  EXPECT_EQ(entries[1].diskseq, 0u);  // an older kernel without disk sequence numbers
}

TEST(DriveCatalogue, AllowListKeepsOnlyItsNames) {
  FakeSysBlock sys;
  sys.Add("sda", "8:0");
  sys.Add("loop4", "7:4", "9", true);
  sys.Add("loop5", "7:5", "10", true);
  // loop7 is allowed but does not exist, which adds no entry and is no error.
  std::vector<std::string> allow{"loop5", "loop7"};
  EXPECT_EQ(Names(ReadDriveCatalogue(sys.Root(), &allow)), (std::vector<std::string>{"loop5"}));
  // An empty list is not the same as a null one: it allows nothing.
  std::vector<std::string> none;
  EXPECT_TRUE(ReadDriveCatalogue(sys.Root(), &none).empty());
}

// Runs of digits compare as numbers, so 2 comes before 10, and a shorter run of letters comes
// first, so sdz precedes sdaa. A name is not less than itself, which sorting algorithms require of
// a comparison.
TEST(DriveCatalogue, NaturalOrder) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"sda", "sdb", true},           {"sdz", "sdaa", true},      {"sdaa", "sdz", false},
      {"loop2", "loop10", true},      {"loop10", "loop2", false}, {"nvme0n2", "nvme0n10", true},
      {"nvme1n1", "nvme0n10", false}, {"sda", "sda", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NaturalNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

}  // namespace
}  // namespace vesk
