#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "bench/zonelayout.h"
#include "drive/win2kdisk.h"
#include "logcapture.h"
#include "platform/drivecatalogue.h"
#include "platform/driveplatform.h"
#include "platform/linuxdriveplatform.h"
#include "support/devices.h"
#include "support/waituntil.h"

namespace vesk {
namespace {

using testing::LoopDevice;
using testing::WaitUntil;

constexpr uint64_t MiB = 1 << 20;
constexpr uint64_t kDiskBytes = 160 * MiB;
// Where the file system lies: the full write test's 8 MiB zones reach it in zone 15.
constexpr uint64_t kFileSystemOffset = 128 * MiB;
const char* const kExt4 = "mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0";

// The system's drive platform with every write taking a millisecond more: 64 KiB writes run at
// about 64 MB/s, so the run reaches the file system two seconds after it starts, whatever the
// storage below the image.
class SlowWrites final : public DrivePlatform {
 public:
  SlowWrites() : replaced_(SetDrivePlatform(this)) {}
  ~SlowWrites() override { SetDrivePlatform(replaced_); }
  SlowWrites(const SlowWrites&) = delete;
  SlowWrites& operator=(const SlowWrites&) = delete;

  std::vector<CatalogueEntry> Catalogue() override { return system_.Catalogue(); }
  int OpenForReading(const CatalogueEntry& drive, int* handle) override {
    return system_.OpenForReading(drive, handle);
  }
  int OpenForWriting(const CatalogueEntry& drive, int* handle) override {
    return system_.OpenForWriting(drive, handle);
  }
  void Close(int handle) override { system_.Close(handle); }
  int Read(int handle, void* buffer, size_t bytes, uint64_t offset) override {
    return system_.Read(handle, buffer, bytes, offset);
  }
  int Write(int handle, const void* buffer, size_t bytes, uint64_t offset) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return system_.Write(handle, buffer, bytes, offset);
  }
  int Geometry(int handle, BlockGeometry* geometry) override { return system_.Geometry(handle, geometry); }
  int FlushCache(int handle, const CatalogueEntry& drive) override {
    return system_.FlushCache(handle, drive);
  }
  bool Removable(const CatalogueEntry& drive) override { return system_.Removable(drive); }
  std::vector<KernelPartition> Partitions(const CatalogueEntry& drive) override {
    return system_.Partitions(drive);
  }
  DriveUse InUse(const CatalogueEntry& drive) override { return system_.InUse(drive); }
  DriveUse ListedUse(const CatalogueEntry& drive, std::string* user) override {
    return system_.ListedUse(drive, user);
  }
  std::unique_ptr<DeviceEvents> WatchDevices() override { return system_.WatchDevices(); }
  int Signature(const CatalogueEntry& drive, DiskSignature* signature) override {
    return system_.Signature(drive, signature);
  }

 private:
  LinuxDrivePlatform system_;
  DrivePlatform* replaced_;
};

class OnlyThisDisk {
 public:
  explicit OnlyThisDisk(const LoopDevice& disk) { SetDriveAllowList({disk.Name()}); }
  ~OnlyThisDisk() { ClearDriveAllowList(); }
};

// A disk nothing uses, with a file system far inside it that no write-safety check sees. While the
// full write test runs, a loop device is stacked at the file system's offset and mounted: the run
// fails within a second, before it reaches the file system, which stays clean.
TEST(WriteTestWatch, ALoopDeviceStackedDuringTheRunEndsIt) {
  VESK_REQUIRE_ROOT();
  LoopDevice disk(kDiskBytes);
  ASSERT_TRUE(disk.Ok());
  {
    LoopDevice maker(LoopDevice::StackedOn{disk.Device(), kFileSystemOffset});
    ASSERT_TRUE(maker.Format(kExt4));
  }
  OnlyThisDisk only(disk);
  SlowWrites slow;
  testing::LogCapture log;
  std::unique_ptr<I_VeskDevice> drive(NewWin2kDisk(0, nullptr, 524288));
  ASSERT_TRUE(drive);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  std::unique_ptr<I_Benchmark> write(
      NewDiskRwBenchmark({1, 0, 65536, 0, 0, FullTestZoneBytes(kDiskBytes), 0}));
  write->Start(drive.get());
  ASSERT_TRUE(WaitUntil([&] { return write->GetResultCount() >= 1 || write->GetState() != kRunning; }));
  ASSERT_EQ(write->GetState(), kRunning);

  LoopDevice stacked(LoopDevice::StackedOn{disk.Device(), kFileSystemOffset});
  const auto madeAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(stacked.Ok());
  ASSERT_TRUE(stacked.Mount());
  ASSERT_TRUE(WaitUntil([&] { return write->GetState() != kRunning; }));
  const auto endedAt = std::chrono::steady_clock::now();

  EXPECT_EQ(write->GetState(), kFailed);
  EXPECT_LT(endedAt - madeAt, std::chrono::seconds(1));
  EXPECT_LT(write->GetResultCount(), 15u);
  drive.reset();
  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "写入介质 0: 正在使用中 (" + stacked.Device() + ")"), 1);
  stacked.Unmount();
  EXPECT_EQ(testing::Run("fsck.ext4 -n '" + stacked.Device() + "' >/dev/null 2>&1"), 0);
}

}  // namespace
}  // namespace vesk
