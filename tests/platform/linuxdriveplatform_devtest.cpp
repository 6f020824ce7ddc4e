#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/driveplatform.h"
#include "platform/lockedmemory.h"
#include "support/devices.h"
#include "support/diskimages.h"

namespace vesk {
namespace {

using testing::LoopDevice;

// The catalogue restricted to one loop device made by the test.
class OneLoopDevice {
 public:
  // The allow list outlives this object unless cleared, so the destructor removes it. Declare the
  // object after its loop device: it is then destroyed first, while the device still exists.
  explicit OneLoopDevice(LoopDevice& loop) { SetDriveAllowList({loop.Name()}); }
  ~OneLoopDevice() { ClearDriveAllowList(); }
};

TEST(LinuxDrivePlatform, CatalogueHoldsTheAllowedLoopDeviceWithItsNumbers) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(8 << 20);
  ASSERT_TRUE(loop.Ok());
  OneLoopDevice only(loop);
  std::vector<CatalogueEntry> catalogue = TheDrivePlatform().Catalogue();
  ASSERT_EQ(catalogue.size(), 1u);
  struct stat status {};
  ASSERT_EQ(stat(loop.Device().c_str(), &status), 0);
  EXPECT_EQ(catalogue[0].devicePath, loop.Device());
  // st_rdev is the device that the node stands for; st_dev would be the file system that holds the
  // node.
  EXPECT_EQ(catalogue[0].deviceNumber, status.st_rdev);
  // Zero stands for a kernel without disk sequence numbers, so this test needs one that has them.
  EXPECT_NE(catalogue[0].diskseq, 0u);
  EXPECT_FALSE(TheDrivePlatform().Removable(catalogue[0]));
}

TEST(LinuxDrivePlatform, ReadsWholeSectorsAndFailsShortReads) {
  VESK_REQUIRE_ROOT();
  // Only the first 4096 bytes are 0xA5, which is exactly one sector of this device.
  LoopDevice loop(1 << 20, std::vector<uint8_t>(4096, 0xA5), 4096);
  ASSERT_TRUE(loop.Ok());
  OneLoopDevice only(loop);
  DrivePlatform& platform = TheDrivePlatform();
  // at() throws on an empty catalogue, where operator[] would be undefined behaviour.
  CatalogueEntry drive = platform.Catalogue().at(0);
  int handle = -1;
  ASSERT_EQ(platform.OpenForReading(drive, &handle), 0);
  BlockGeometry geometry;
  ASSERT_EQ(platform.Geometry(handle, &geometry), 0);
  EXPECT_EQ(geometry.logicalSectorSize, 4096u);
  EXPECT_EQ(geometry.sizeBytes, 1u << 20);
  LockedMemory buffer;
  ASSERT_TRUE(buffer.Allocate(65536));
  ASSERT_EQ(platform.Read(handle, buffer.data(), 4096, 0), 0);
  // The last byte of the sector shows that the read filled the whole of it.
  EXPECT_EQ(static_cast<uint8_t*>(buffer.data())[4095], 0xA5);
  // Starts at 1,044,480 and asks for 8192 bytes where 4096 are left. A partial transfer must count
  // as an error, or the caller would take old buffer contents for disk data.
  EXPECT_EQ(platform.Read(handle, buffer.data(), 8192, (1 << 20) - 4096), EIO);  // half past the end
  EXPECT_EQ(platform.Read(handle, buffer.data(), 4096, 1 << 20), EIO);           // at the end
  EXPECT_EQ(platform.FlushCache(handle, drive), 0);
  platform.Close(handle);
}

TEST(LinuxDrivePlatform, SeesAMountedDiskAndRefusesItsExclusiveOpen) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(16 << 20);
  ASSERT_TRUE(loop.Ok());
  OneLoopDevice only(loop);
  DrivePlatform& platform = TheDrivePlatform();
  CatalogueEntry drive = platform.Catalogue().at(0);
  EXPECT_EQ(platform.InUse(drive), DriveUse::kNone);
  ASSERT_TRUE(loop.FormatAndMount());
  EXPECT_EQ(platform.InUse(drive), DriveUse::kMounted);
  std::string user;
  EXPECT_EQ(platform.ListedUse(drive, &user), DriveUse::kMounted);
  EXPECT_EQ(user, loop.Device());
  int handle = -1;
  EXPECT_EQ(platform.OpenForWriting(drive, &handle), EBUSY);
}

// A loop device stacked on a disk held exclusively for writing: the kernel lets it be made, the
// listed uses find it and name it, and the holder's own exclusive open is not among them.
TEST(LinuxDrivePlatform, ListsALoopDeviceStackedOnADiskHeldForWriting) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(16 << 20);
  ASSERT_TRUE(loop.Ok());
  OneLoopDevice only(loop);
  DrivePlatform& platform = TheDrivePlatform();
  CatalogueEntry drive = platform.Catalogue().at(0);
  int handle = -1;
  ASSERT_EQ(platform.OpenForWriting(drive, &handle), 0);
  std::string user = "unchanged";
  EXPECT_EQ(platform.ListedUse(drive, &user), DriveUse::kNone);
  EXPECT_EQ(user, "unchanged");
  EXPECT_EQ(platform.InUse(drive), DriveUse::kBusy);
  LoopDevice stacked(LoopDevice::StackedOn{loop.Device(), 8 << 20});
  ASSERT_TRUE(stacked.Ok());
  EXPECT_EQ(platform.ListedUse(drive, &user), DriveUse::kStacked);
  EXPECT_EQ(user, stacked.Device());
  platform.Close(handle);
}

// The kernel's events reach the watch without a udev daemon; Stop ends the wait.
TEST(LinuxDrivePlatform, ReportsBlockDeviceEvents) {
  VESK_REQUIRE_ROOT();
  std::unique_ptr<DeviceEvents> events = TheDrivePlatform().WatchDevices();
  ASSERT_TRUE(events);
  LoopDevice loop(8 << 20);
  ASSERT_TRUE(loop.Ok());
  EXPECT_EQ(events->Wait(5000), DeviceWake::kEvent);
  events->Stop();
  EXPECT_EQ(events->Wait(60000), DeviceWake::kStopped);
}

TEST(LinuxDrivePlatform, ListsThePartitionsTheKernelFound) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(8 << 20, testing::MbrImage({{2048, 4096, 0x83}}));
  ASSERT_TRUE(loop.Ok());
  OneLoopDevice only(loop);
  DrivePlatform& platform = TheDrivePlatform();
  std::vector<KernelPartition> partitions = platform.Partitions(platform.Catalogue().at(0));
  // Some kernels are built without MBR support; an empty list then says nothing about the code
  // under test.
  if (partitions.empty()) GTEST_SKIP() << "this kernel reads no MBR partition tables";
  ASSERT_EQ(partitions.size(), 1u);
  // The kernel puts a p between a disk name that ends in a digit and the partition number.
  EXPECT_EQ(partitions[0].name, loop.Name() + "p1");
  EXPECT_EQ(partitions[0].number, 1u);
  EXPECT_EQ(partitions[0].startBytes, 2048u * 512);
  EXPECT_EQ(partitions[0].lengthBytes, 4096u * 512);
}

}  // namespace
}  // namespace vesk
