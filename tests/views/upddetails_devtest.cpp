/*
 * Saves a result through TupdateDetails onto a full file system, first over an existing file
 * chosen in the save dialog and then in upload mode. Both times the save must fail, and the folder
 * must keep just what it held. Mounting the tmpfs needs root.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <fstream>
#include <memory>

#include "app/offscreenapplication.h"
#include "support/devices.h"
#include "support/fakeclock.h"
#include "support/fakedialogs.h"
#include "support/recordeddrive.h"
#include "support/resultfixture.h"
#include "support/scriptedprocessor.h"
#include "support/workdir.h"
#include "views/upddetails.h"

// LeakSanitizer looks this function up by its C name and ignores leaks whose stack passes through
// the listed libraries.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libglib\n";
}

namespace vesk {
namespace {

using testing::FakeDialogs;
using testing::WorkingDirectory;

// A small tmpfs of the test's own below the device-test folder, holding "old.vkc" and then filled up.
class FullFileSystem {
 public:
  FullFileSystem() {
    std::string pattern = testing::DevtestDir() + "/full-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    if (testing::Run("mount -t tmpfs -o size=256k vesk-full '" + pattern + "'") != 0) {
      rmdir(pattern.c_str());
      return;
    }
    // Set only once the mount has succeeded, so an empty path tells the test and the destructor
    // that there is nothing to use or unmount.
    path_ = pattern;
    std::ofstream(path_ + "/old.vkc") << "previous";
    // Without a count, dd writes until space runs out and then fails, so its result is not
    // checked.
    testing::Run("dd if=/dev/zero of='" + path_ + "/filler' bs=4k 2>/dev/null");
  }
  ~FullFileSystem() {
    if (path_.empty()) return;
    testing::Run("umount '" + path_ + "'");
    rmdir(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string Listing(const std::string& folder) {
  return testing::RunOutput("ls -A '" + folder + "' | tr '\\n' ' '");
}

TEST(DetailsDevice, ASaveOnAFullFileSystemLeavesWhatWasThereAndSaysSo) {
  VESK_REQUIRE_ROOT();
  testing::NeedApplication();
  WorkingDirectory folder;
  FullFileSystem full;
  ASSERT_FALSE(full.Path().empty());
  testing::FakeClock clock;
  testing::ScriptedProcessor processor;
  FakeDialogs dialogs;
  testing::RecordedDrive drive;
  drive.description = "Disk";
  std::unique_ptr<I_VeskCollection> source(testing::ResultFixture().Open());
  ASSERT_TRUE(source);
  TupdateDetails window;
  window.newHardwareQuery = [] { return nullptr; };
  auto confirm = [&] { QTimer::singleShot(0, &window, [&] { window.btDone->click(); }); };

  dialogs.savePaths = {full.Path() + "/old.vkc"};
  confirm();
  EXPECT_EQ(window.Execute(&drive, source.get(), false), nullptr);
  EXPECT_TRUE(window.SaveFailed());
  // The save dialog, its question whether to replace the file, and the box.
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].kind, FakeDialogs::Kind::Overwrite);
  EXPECT_EQ(dialogs.shown[2].text, "保存结果出错。");
  EXPECT_EQ(WorkingDirectory::Read(full.Path() + "/old.vkc"), "previous");

  // Upload mode writes into the working folder.
  ASSERT_EQ(chdir(full.Path().c_str()), 0);
  confirm();
  EXPECT_EQ(window.Execute(&drive, source.get(), true), nullptr);
  EXPECT_TRUE(window.SaveFailed());
  // Still three: in upload mode the window reports the failure through SaveFailed alone, without a
  // box.
  EXPECT_EQ(dialogs.shown.size(), 3u);
  // Leaves the tmpfs before full is destroyed, since a mount that is some process's current folder
  // cannot be unmounted.
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  EXPECT_EQ(Listing(full.Path()), "filler old.vkc ");
}

}  // namespace
}  // namespace vesk
