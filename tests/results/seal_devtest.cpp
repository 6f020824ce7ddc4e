// A full file system as root: writes that fail inside Put, and a seal that fails when the file's
// data reach a device that has no room left.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "results/collection.h"
#include "results/readback.h"
#include "results/tempfolder.h"
#include "support/devices.h"

namespace vesk {
namespace {

using testing::Bytes;
using testing::Image;
using testing::Record;
using testing::Run;
using testing::RunOutput;

using testing::Collection;

std::string UniqueDir(const char* what) {
  static int number = 0;
  std::string dir = testing::DevtestDir() + "/results-" + what + "-" + std::to_string(getpid()) + "-" +
                    std::to_string(number++);
  mkdir(dir.c_str(), 0700);
  return dir;
}

// A tmpfs of the given size below the devtest folder.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::string& size) : dir_(UniqueDir("tmpfs")) {
    mounted_ = Run("mount -t tmpfs -o size=" + size + " vesk-results '" + dir_ + "' 2>/dev/null") == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) Run("umount '" + dir_ + "' 2>/dev/null");
    rmdir(dir_.c_str());
  }
  bool Ok() const { return mounted_; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// An ext4 file system that believes it has room its device lacks: its loop device's image is a
// sparse file on a tmpfs smaller than the image. Writes land in the page cache; they fail only
// when they reach the device, as on thin-provisioned storage.
class ThinFileSystem {
 public:
  ThinFileSystem() : backing_("1m"), dir_(UniqueDir("ext4")) {
    if (!backing_.Ok()) return;
    std::string image = backing_.Dir() + "/thin.img";
    if (Run("truncate -s 16M '" + image + "'") != 0) return;
    loop_ = RunOutput("losetup --find --show '" + image + "' 2>/dev/null");
    if (loop_.rfind("/dev/loop", 0) != 0) {
      loop_.clear();
      return;
    }
    mounted_ = Run("mkfs.ext4 -q -F -O ^has_journal -N 64 -E lazy_itable_init=0 '" + loop_ +
                   "' >/dev/null 2>&1") == 0 &&
               Run("mount '" + loop_ + "' '" + dir_ + "' 2>/dev/null") == 0;
  }
  ~ThinFileSystem() {
    if (mounted_) Run("umount '" + dir_ + "' 2>/dev/null");
    if (!loop_.empty()) Run("losetup -d '" + loop_ + "' 2>/dev/null");
    rmdir(dir_.c_str());
  }
  bool Ok() const { return mounted_; }
  const std::string& Dir() const { return dir_; }

 private:
  SmallTmpfs backing_;
  std::string dir_;
  std::string loop_;
  bool mounted_ = false;
};

TEST(FullFileSystem, AFailedPutLeavesNoPartialRecord) {
  VESK_REQUIRE_ROOT();
  SmallTmpfs tmpfs("64k");
  ASSERT_TRUE(tmpfs.Ok());
  ASSERT_EQ(mkdir((tmpfs.Dir() + "/results").c_str(), 0700), 0);
  testing::TempFolder folder(tmpfs.Dir() + "/results");

  Collection file(CreateCollection(folder.File("temp.vkr").c_str()));
  ASSERT_TRUE(file);
  Bytes tooLarge(1 << 20, 0x5A);
  EXPECT_EQ(file->Put("VKCREAD", "zones", uint32_t(tooLarge.size()), tooLarge.data()), 0);
  EXPECT_EQ(file->Put("VKCTIME", nullptr, 4, "\x01\x02\x03\x04"), 1);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(folder.Read("temp.vkr"), Image({Record("VKCTIME", nullptr, {1, 2, 3, 4})}));
}

TEST(FullFileSystem, AFailedSealAnswersZeroAndKeepsThePreviousFile) {
  VESK_REQUIRE_ROOT();
  ThinFileSystem thin;
  ASSERT_TRUE(thin.Ok());
  ASSERT_EQ(mkdir((thin.Dir() + "/results").c_str(), 0700), 0);
  testing::TempFolder folder(thin.Dir() + "/results");
  std::string path = folder.File("temp.vkr");
  {
    Collection previous(CreateCollection(path.c_str()));
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->Put("DRIVEID", "previous run", 0, nullptr), 1);
    ASSERT_EQ(previous->Close(), 1);
  }
  const Bytes before = folder.Read("temp.vkr");

  Collection cancelled(CreateCollection(path.c_str()));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->Put("DRIVEID", "cancelled run", 0, nullptr), 1);
  EXPECT_EQ(cancelled->Discard(), 1);
  EXPECT_EQ(folder.Names(), std::set<std::string>{"temp.vkr"});

  Collection tooLarge(CreateCollection(path.c_str()));
  ASSERT_TRUE(tooLarge);
  Bytes zones(2 << 20, 0x5A);
  EXPECT_EQ(tooLarge->Put("DRIVEID", "this run", 0, nullptr), 1);
  // The file system takes the bytes into its cache; the device refuses them at the seal.
  EXPECT_EQ(tooLarge->Put("VKCREAD", "zones", uint32_t(zones.size()), zones.data()), 1);
  EXPECT_EQ(tooLarge->Close(), 0);
  EXPECT_EQ(folder.Read("temp.vkr"), before);
  Collection reopened(OpenCollection(path.c_str()));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(testing::TextOf(*reopened, "DRIVEID"), "previous run");
  EXPECT_EQ(folder.Names(), std::set<std::string>{"temp.vkr"});
}

}  // namespace
}  // namespace vesk
