/*
 * Runs the disk class against real loop devices, which needs root. Each test makes a LoopDevice,
 * narrows the drive catalogue to it with OnlyThese and opens drive 0 through OpenDrive. What the
 * drive reports is then compared with the image behind the device or with the platform's view of
 * who uses the disk. The objects are declared in that order so that the drive is closed first,
 * then the catalogue restored, then the device removed.
 */
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive/win2kdisk.h"
#include "drive/win2kdisk_impl.h"
#include "support/devices.h"
#include "support/diskimages.h"
#include "win2kdiskfixture.h"

namespace vesk {
namespace {

using testing::LoopDevice;

// The drive catalogue restricted to the loop devices the test made: drive n is the n-th of them
// in the catalogue's order.
class OnlyThese {
 public:
  // The list lasts as long as this object, and the destructor clears it even when a failed ASSERT
  // leaves the test early.
  explicit OnlyThese(std::vector<std::string> names) { SetDriveAllowList(std::move(names)); }
  ~OnlyThese() { ClearDriveAllowList(); }
};

// The caller owns the drive; null means it did not open. The default buffer bounds one transfer at
// 65536 bytes, and the largest here is 8 * 4096 = 32768.
std::unique_ptr<I_VeskDevice> OpenDrive(I_VeskEventLog* log = nullptr, uint32_t buffer = 65536) {
  return std::unique_ptr<I_VeskDevice>(NewWin2kDisk(0, log, buffer));
}

// 31 is odd, so all 256 byte values occur before the pattern repeats. Two different seeds differ
// at every position, so stale data cannot pass for new data.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + seed);
  return bytes;
}

TEST(Win2kDiskDevice, ReadsWritesAndFlushesALoopDevice) {
  VESK_REQUIRE_ROOT();
  for (uint32_t sectorSize : {512u, 4096u}) {
    // Data from sector 1 on, so sector 0 holds no partition table.
    std::vector<uint8_t> leading(sectorSize, 0);
    std::vector<uint8_t> data = Pattern(8 * sectorSize, 3);
    leading.insert(leading.end(), data.begin(), data.end());
    LoopDevice loop(16 << 20, leading, sectorSize);
    ASSERT_TRUE(loop.Ok());
    OnlyThese only({loop.Name()});
    testing::RecordingEventLog events;
    auto drive = OpenDrive(&events);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->GetBytesPerSector(), sectorSize);
    // 16 MiB is 32768 sectors of 512 bytes or 4096 sectors of 4096.
    EXPECT_EQ(drive->GetSectorCount(), (16u << 20) / sectorSize);
    EXPECT_EQ(drive->HasMedia(), 1);
    EXPECT_EQ(drive->IsRemovable(), 0);

    std::vector<uint8_t> read(8 * sectorSize);
    ASSERT_EQ(drive->ReadSectors(1, 8, read.data()), 1);
    EXPECT_EQ(read, data);
    uint64_t last = drive->GetSectorCount() - 1;
    EXPECT_EQ(drive->ReadSectors(last, 1, nullptr), 1);
    EXPECT_EQ(drive->ReadSectors(last, 2, nullptr), 0);  // past the end: a short read fails

    // The sector size passed has to be the disk's own, otherwise the permission is refused.
    ASSERT_EQ(drive->EnableWrite(1, sectorSize, 0), 1);
    std::vector<uint8_t> written = Pattern(4 * sectorSize, 77);
    ASSERT_EQ(drive->WriteSectors(100, 4, written.data()), 1);
    EXPECT_EQ(drive->IsWritable(), 1);  // its own exclusive open does not make the disk busy
    EXPECT_EQ(drive->FlushCache(), 1);
    // Reads the backing image directly, so the data is shown to have left the drive object and
    // landed at the right byte offset.
    EXPECT_EQ(loop.ReadImage(100 * sectorSize, written.size()), written);
    ASSERT_EQ(drive->ReadSectors(100, 4, read.data()), 1);
    // The buffer holds eight sectors and only four were read again, so the comparison stops after
    // the written length.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), read.begin()));

    // Three reads, the write, the flush and the last read. Index 2 is the read past the end, which
    // is recorded although it failed; EnableWrite and IsWritable record nothing.
    ASSERT_EQ(events.events.size(), 6u);
    EXPECT_EQ(events.events[3].type, kEventWrite);
    EXPECT_EQ(events.events[4].type, kEventFlush);
    EXPECT_EQ(events.events[4].failed, 0);
    EXPECT_EQ(events.events[2].failed, 1);
  }
}

TEST(Win2kDiskDevice, TheDiskWrittenIsHeldExclusively) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(16 << 20);
  ASSERT_TRUE(loop.Ok());
  OnlyThese only({loop.Name()});
  auto drive = OpenDrive();
  ASSERT_TRUE(drive);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  DriveIdentity identity;
  ASSERT_TRUE(OpenedDriveIdentity(drive.get(), &identity));
  // A drive opened only for reading, even with writes enabled, does not yet claim the disk.
  EXPECT_EQ(TheDrivePlatform().InUse(identity), DriveUse::kNone);
  // The write of no sectors that starts a write test takes the exclusive hold.
  ASSERT_EQ(drive->WriteSectors(0, 0, nullptr), 1);
  EXPECT_EQ(TheDrivePlatform().InUse(identity), DriveUse::kBusy);
  ASSERT_EQ(drive->WriteSectors(0, 1, nullptr), 1);
  EXPECT_EQ(identity.devicePath, loop.Device());
  EXPECT_NE(identity.diskseq, 0u);
  // Nothing else can claim it now, so nothing can mount it.
  EXPECT_EQ(TheDrivePlatform().InUse(identity), DriveUse::kBusy);
  drive.reset();
  // The identity is a separate object, so it can still be asked about after the drive is gone.
  EXPECT_EQ(TheDrivePlatform().InUse(identity), DriveUse::kNone);
}

// A disk the write-safety rule refuses keeps every byte, whatever is asked of the drive.
TEST(Win2kDiskDevice, WriteSafetyOnLoopDevices) {
  VESK_REQUIRE_ROOT();
  const uint64_t size = 16 << 20;
  struct Case {
    const char* what;
    std::vector<uint8_t> leading;
    bool mount;
    int writable;
  } cases[] = {
      {"blank", {}, false, 1},
      {"one MBR partition entry", testing::MbrImage({{2048, 8192, 0x83}}), false, 0},
      {"protective MBR and GPT", testing::GptImage({{2048, 8192}}, size / 512), false, 0},
      {"whole-disk file system mounted", {}, true, 0},
  };
  for (Case& c : cases) {
    LoopDevice loop(size, c.leading);
    ASSERT_TRUE(loop.Ok()) << c.what;
    if (c.mount) {
      ASSERT_TRUE(loop.FormatAndMount()) << c.what;
    }
    // Pending file system writes have to reach the image before the reference is taken, or they
    // would later look like changes made by the drive.
    testing::Run("sync");
    std::vector<uint8_t> reference = loop.ReadImage(0, size);
    OnlyThese only({loop.Name()});
    auto drive = OpenDrive();
    ASSERT_TRUE(drive) << c.what;
    EXPECT_EQ(drive->IsWritable(), c.writable) << c.what;
    EXPECT_EQ(drive->EnableWrite(1, 512, 0), c.writable) << c.what;
    // A blank disk may be written, so the checks below apply only to the refused ones.
    if (c.writable) continue;
    std::vector<uint8_t> zeros(32768, 0);
    EXPECT_EQ(drive->WriteSectors(0, 64, zeros.data()), 0) << c.what;
    // Sector 0 holds the partition table and sector 2048 is where the partition begins; neither
    // may change.
    EXPECT_EQ(drive->WriteSectors(2048, 64, zeros.data()), 0) << c.what;
    EXPECT_EQ(drive->FlushCache(), 1) << c.what;
    // Closed before the image is read again, so the comparison also covers anything that closing
    // might write.
    drive.reset();
    testing::Run("sync");
    EXPECT_TRUE(loop.ReadImage(0, size) == reference) << c.what;
  }
}

}  // namespace
}  // namespace vesk
