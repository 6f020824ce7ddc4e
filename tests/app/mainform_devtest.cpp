#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/mainform.h"
#include "drive/win2kdisk.h"
#include "offscreenapplication.h"
#include "platform/drivecatalogue.h"
#include "support/devices.h"
#include "support/workdir.h"
#include "views/qtext.h"

namespace vesk {
namespace {

using testing::LoopDevice;
using testing::NeedApplication;

// Whether this process holds any descriptor of the device.
bool HoldsDevice(const std::string& device) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == device) return true;
  }
  return false;
}

TEST(DriveListDevices, ListsTheLoopDevicesAndLeavesThemUnheld) {
  VESK_REQUIRE_ROOT();
  NeedApplication();
  LoopDevice first(64 << 20), second(32 << 20);
  ASSERT_TRUE(first.Ok() && second.Ok());
  SetDriveAllowList({first.Name(), second.Name()});
  testing::WorkingDirectory directory;
  {
    TVeskMain window;
    window.FormCreate();
    ASSERT_EQ(window.cbDevice->count(), 2);
    std::vector<CatalogueEntry> catalogue = SystemDriveCatalogue();
    ASSERT_EQ(catalogue.size(), 2u);
    for (int line = 0; line < 2; ++line) {
      SCOPED_TRACE(catalogue[line].devicePath);
      const ListedDrive& listed = window.listedDrive[line];
      EXPECT_EQ(window.driveNumber[line], line);
      EXPECT_EQ(window.cbDevice->itemText(line), FromCp936(listed.text));
      std::unique_ptr<I_VeskDevice> drive(NewWin2kDisk(uint32_t(line), nullptr, 65536));
      ASSERT_TRUE(drive);
      // Two loop devices report no model: their kind names them, their device nodes tell them apart.
      const std::string size = line == 0 ? "67.1MB" : "33.6MB";
      EXPECT_EQ(listed.text, "() Loop device  (" + size + ") — " + catalogue[line].devicePath);
      EXPECT_STREQ(drive->GetDescription(), "Loop device ");
      struct stat status {};
      ASSERT_EQ(stat(catalogue[line].devicePath.c_str(), &status), 0);
      EXPECT_EQ(listed.device, uint64_t(status.st_rdev));
      EXPECT_EQ(listed.diskseq, catalogue[line].diskseq);
    }
    // An unused loop device without partitions may be written.
    EXPECT_TRUE(window.cbWrite->isEnabled());

    // The refresh and its write probe leave neither a descriptor nor an exclusive hold behind.
    for (const LoopDevice* device : {&first, &second}) {
      EXPECT_FALSE(HoldsDevice(device->Device())) << device->Device();
      int exclusive = open(device->Device().c_str(), O_RDONLY | O_EXCL);
      EXPECT_GE(exclusive, 0) << device->Device();
      if (exclusive >= 0) close(exclusive);
    }
  }
  ClearDriveAllowList();
}

}  // namespace
}  // namespace vesk
