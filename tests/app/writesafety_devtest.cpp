#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "drive/win2kdisk.h"
#include "offscreenapplication.h"
#include "platform/drivecatalogue.h"
#include "platform/driveplatform.h"
#include "runwindows.h"
#include "support/devices.h"
#include "support/diskimages.h"
#include "support/fakedialogs.h"
#include "support/workdir.h"

namespace vesk {
namespace {

using testing::LoopDevice;

constexpr uint64_t kDiskBytes = 32 << 20;
const char* const kWriteRefused = "写入已启用，但 Vesk 无法写入到此驱动器。";
const char* const kExt4 = "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0";

// A disk image that holds data, so that a write test would change it: the given bytes, then bytes
// without a signature between 128 KiB and the last MiB, where neither the cases' signatures nor
// the places libblkid looks lie.
std::vector<uint8_t> WithData(std::vector<uint8_t> image) {
  image.resize(kDiskBytes);
  std::mt19937 random(11);
  for (size_t at = 128 << 10; at < kDiskBytes - (1 << 20); ++at) image[at] = uint8_t(random());
  return image;
}

// The disk of one case and the loop devices stacked on it.
struct Devices {
  explicit Devices(const std::vector<uint8_t>& leading) : disk(kDiskBytes, leading) {}
  LoopDevice& Stack(const std::string& device, uint64_t offset = 0) {
    stacked.push_back(std::make_unique<LoopDevice>(LoopDevice::StackedOn{device, offset}));
    return *stacked.back();
  }
  LoopDevice disk;
  std::vector<std::unique_ptr<LoopDevice>> stacked;
};

// A write test chosen from the main window on the listed disk; a window that closes the chart
// window should the run get that far.
std::vector<std::string> RunWriteTest() {
  testing::FakeDialogs dialogs;
  testing::RunWindows windows;
  windows.main.FormCreate();
  windows.main.cbWrite->setChecked(true);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [] {
    if (VeskChart->isVisible()) VeskChart->btDone->click();
  });
  watch.start(50);
  windows.main.BtnRunTest->click();
  watch.stop();
  std::vector<std::string> texts;
  for (const auto& shown : dialogs.shown) texts.push_back(shown.text);
  return texts;
}

bool WriteBoxEnabled() {
  TVeskMain main;
  main.FormCreate();
  return main.cbWrite->isEnabled();
}

// Disks that hold data through a stacked loop device or a signature on the whole disk, and
// neither mounted nor held, are refused: in the drive, in the list's write box and in a run, whose
// write test then leaves every byte as it was.
TEST(WriteSafetyDevices, StackedAndSignedDisksAreNotWritten) {
  VESK_REQUIRE_ROOT();
  testing::NeedApplication();
  testing::WorkingDirectory directory;
  struct Case {
    const char* what;
    std::vector<uint8_t> leading;
    std::function<bool(Devices&)> make;  // false: the case cannot be made here
    DriveUse use;
    int writable;
  } cases[] = {
      {"blank", {}, [](Devices&) { return true; }, DriveUse::kNone, 1},
      {"data without a signature", WithData({}), [](Devices&) { return true; }, DriveUse::kNone, 1},
      {"whole-disk ext4, not mounted", WithData({}), [](Devices& d) { return d.disk.Format(kExt4); },
       DriveUse::kNone, 0},
      {"whole-disk swap, not active", WithData({}), [](Devices& d) { return d.disk.Format("mkswap"); },
       DriveUse::kNone, 0},
      {"whole-disk vfat", WithData({}), [](Devices& d) { return d.disk.Format("mkfs.vfat"); },
       DriveUse::kNone, 0},
      {"LVM physical volume", WithData(testing::LvmLabelImage()), [](Devices&) { return true; },
       DriveUse::kNone, 0},
      {"md member, superblock in the last sectors", WithData(testing::MdTailImage(kDiskBytes)),
       [](Devices&) { return true; }, DriveUse::kNone, 0},
      {"backing a loop device that is mounted (from 1 MiB on)", WithData({}),
       [](Devices& d) { return d.Stack(d.disk.Device(), 1 << 20).FormatAndMount(); }, DriveUse::kStacked, 0},
      {"backing an unused loop device", WithData({}),
       [](Devices& d) { return d.Stack(d.disk.Device()).Ok(); }, DriveUse::kStacked, 0},
      {"a partition backing a loop device", WithData(testing::MbrImage({{2048, 8192, 0x83}})),
       [](Devices& d) {
         // A kernel without the MBR parser is told of the partition.
         const std::string partition = d.disk.Device() + "p1";
         if (testing::Run("test -b '" + partition + "'") != 0 &&
             testing::Run("addpart '" + d.disk.Device() + "' 1 2048 8192") != 0)
           return false;
         return d.Stack(partition).Ok();
       },
       DriveUse::kStacked, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Devices devices(c.leading);
    ASSERT_TRUE(devices.disk.Ok());
    if (!c.make(devices)) {
      ADD_FAILURE() << "could not make the case";
      continue;
    }
    testing::Run("sync");
    const std::vector<uint8_t> before = devices.disk.ReadImage(0, kDiskBytes);
    SetDriveAllowList({devices.disk.Name()});

    ASSERT_EQ(TheDrivePlatform().Catalogue().size(), 1u);
    EXPECT_EQ(TheDrivePlatform().InUse(TheDrivePlatform().Catalogue()[0]), c.use);
    {
      std::unique_ptr<I_VeskDevice> drive(NewWin2kDisk(0, nullptr, 65536));
      ASSERT_TRUE(drive);
      EXPECT_EQ(drive->IsWritable(), c.writable);
    }
    EXPECT_EQ(WriteBoxEnabled(), c.writable == 1);
    if (!c.writable) {
      EXPECT_EQ(RunWriteTest(), std::vector<std::string>{kWriteRefused});
      testing::Run("sync");
      EXPECT_TRUE(devices.disk.ReadImage(0, kDiskBytes) == before);
    }
    ClearDriveAllowList();
  }
}

}  // namespace
}  // namespace vesk
