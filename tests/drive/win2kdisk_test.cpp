/*
 * Tests the disk class without hardware, against a FakeDrivePlatform that serves configured disks,
 * injects errors and counts calls. A test adds its disks, opens one by its index with Open, and
 * then checks return values, the events recorded, the log lines and the calls that reached the
 * platform. Platform, event log and clock belong to the fixture, so tests clear or drain them
 * before the step they want to examine. Success is 1 and failure 0 for the transfers.
 */
#include "drive/win2kdisk.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win2kdiskfixture.h"

namespace vesk {
namespace {

using testing::Event;
using testing::FakeCall;
using testing::FakeDisk;
using testing::FakeDrivePlatform;
using Win2kDiskTest = testing::Win2kDiskTest;

// At 512 bytes a sector this is 2^34 sectors, enough for sector numbers beyond 32 bits.
constexpr uint64_t k8TiB = 8ull << 40;

TEST_F(Win2kDiskTest, OnlyATransferThatDoesNotContinueTheLastOneMovesThePosition) {
  FakeDisk disk;
  disk.sizeBytes = k8TiB;
  platform_.AddDisk(disk);
  auto drive = Open();
  ASSERT_TRUE(drive);
  // A step seeks when its sector differs from where the last transfer ended. After sectors 100 to
  // 107, sector 108 continues without a seek. Sector 2^23 + 1 lies at byte 4 GiB + 512, which a
  // 32-bit offset would turn into 512.
  struct Step {
    uint64_t sector;
    uint32_t count;
    bool seeks;
  } steps[] = {
      {0, 8, false},  // nextSector is 0 after opening
      {8, 8, false},
      {100, 8, true},
      {108, 16, false},
      {(1ull << 23) + 1, 8, true},  // byte offset beyond 4 GiB
      {(1ull << 32) + 5, 8, true},  // sector beyond 2^32: no wrap to the start of the disk
      {(1ull << 32) + 13, 8, false},
  };
  for (const Step& step : steps) {
    // The counter runs on for the drive's whole life, so each step looks at the difference.
    uint64_t before = drive->SeekCount();
    platform_.ClearCalls();
    ASSERT_EQ(drive->ReadSectors(step.sector, step.count, nullptr), 1) << step.sector;
    EXPECT_EQ(drive->SeekCount() - before, step.seeks ? 1u : 0u) << step.sector;
    EXPECT_EQ(ReadOffsets(), (std::vector<uint64_t>{step.sector * 512})) << step.sector;
    EXPECT_EQ(drive->NextSector(), step.sector + step.count);
    EXPECT_EQ(events_.events.back().sector, step.sector);
  }
}

// Both sector sizes reach the same bound of 65536 bytes: 128 * 512 and 16 * 4096. One sector more
// is refused.
TEST_F(Win2kDiskTest, TheBufferBoundIsExactIn64Bits) {
  struct Case {
    uint32_t sectorSize;
    uint32_t count;
    int answer;
  } cases[] = {
      {512, 128, 1},
      {512, 129, 0},
      {4096, 16, 1},
      {4096, 17, 0},
      {512, (1u << 23) + 1, 0},  // 32-bit product 512: would pass a 32-bit bound
  };
  for (const Case& c : cases) {
    // A fresh platform for each case, so its read count starts at zero and belongs to this case
    // alone.
    FakeDrivePlatform platform;
    FakeDisk disk;
    disk.sectorSize = c.sectorSize;
    disk.sizeBytes = k8TiB;
    platform.AddDisk(disk);
    auto drive = Open();
    events_.events.clear();
    EXPECT_EQ(drive->ReadSectors(0, c.count, nullptr), c.answer) << c.count;
    // A refused request never reaches the platform and leaves no event, unlike a read that is
    // tried and fails.
    EXPECT_EQ(platform.CountCalls(FakeCall::kRead), size_t(c.answer)) << c.count;
    EXPECT_EQ(events_.events.size(), size_t(c.answer)) << c.count;
  }
}

TEST_F(Win2kDiskTest, CountZero) {
  platform_.AddDisk();
  auto drive = Open();
  // A read of zero bytes is a transfer: it is recorded, with count 0.
  EXPECT_EQ(drive->ReadSectors(40, 0, nullptr), 1);
  ASSERT_EQ(events_.events.size(), 1u);
  EXPECT_EQ(events_.events[0].count, 0u);
  EXPECT_EQ(events_.events[0].failed, 0);
  // A write of nothing tells whether writes are enabled: no transfer, no event (it reopens the disk
  // for writing, see below).
  events_.events.clear();
  // Writes are not enabled yet, so even a write of nothing answers 0.
  EXPECT_EQ(drive->WriteSectors(40, 0, nullptr), 0);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  platform_.ClearCalls();
  EXPECT_EQ(drive->WriteSectors(40, 0, nullptr), 1);
  EXPECT_TRUE(events_.events.empty());
  EXPECT_EQ(platform_.CountCalls(FakeCall::kWrite), 0u);
}

TEST_F(Win2kDiskTest, AFailedReadIsLoggedRecordedAndLeavesNextSector) {
  platform_.AddDisk();
  platform_.AddDisk();
  // Opens the second disk so that the 1 in the log line and in the event is seen to be the drive's
  // number and not a constant.
  auto drive = Open(1);
  ASSERT_EQ(drive->ReadSectors(0, 8, nullptr), 1);
  platform_.Disk(1).readError = EIO;
  // Discards the lines so far, so the next call returns just those of the failing read.
  NewLines();
  EXPECT_EQ(drive->ReadSectors(8, 8, nullptr), 0);
  EXPECT_EQ(NewLines(), (std::vector<std::string>{"读取 1: 错误 5 扇区 8 计数 8"}));
  ASSERT_EQ(events_.events.size(), 2u);
  EXPECT_EQ(events_.events[1].device, 1);
  EXPECT_EQ(events_.events[1].failed, 1);
  // Still the end of the first read. The next read starts at 16 rather than 8 and therefore counts
  // as a seek.
  EXPECT_EQ(drive->NextSector(), 8u);
  platform_.Disk(1).readError = 0;
  uint64_t seeks = drive->SeekCount();
  EXPECT_EQ(drive->ReadSectors(16, 8, nullptr), 1);
  EXPECT_EQ(drive->SeekCount(), seeks + 1);
  // At the end of the disk the system transfers less than asked: a failed read.
  uint64_t last = platform_.Disk(1).sizeBytes / 512 - 1;
  EXPECT_EQ(drive->ReadSectors(last, 1, nullptr), 1);
  EXPECT_EQ(drive->ReadSectors(last, 2, nullptr), 0);
  EXPECT_EQ(events_.events.back().failed, 1);
  // Set by the successful read of the last sector; the short read after it changed nothing.
  EXPECT_EQ(drive->NextSector(), last + 1);
}

TEST_F(Win2kDiskTest, ReadsCopyOutAndWritesCopyInTheirData) {
  FakeDisk disk;
  disk.content.assign(4096, 0);
  for (size_t i = 0; i < disk.content.size(); ++i) disk.content[i] = uint8_t(i * 7);
  platform_.AddDisk(disk);
  auto drive = Open();
  std::vector<uint8_t> data(1024);
  ASSERT_EQ(drive->ReadSectors(2, 2, data.data()), 1);
  // Sector 2 starts at byte 2 * 512 = 1024.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), platform_.Disk(0).content.begin() + 1024));
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  std::vector<uint8_t> pattern(512, 0x5A);
  ASSERT_EQ(drive->WriteSectors(5, 1, pattern.data()), 1);
  // The first and last bytes of sector 5, at 2560 and 3071, show that the whole sector was written
  // in place.
  EXPECT_EQ(platform_.Disk(0).content[5 * 512], 0x5A);
  EXPECT_EQ(platform_.Disk(0).content[6 * 512 - 1], 0x5A);
  EXPECT_EQ(events_.events.back().type, kEventWrite);
  EXPECT_EQ(drive->NextSector(), 6u);
}

// The cases run in order on one drive. A sector size other than the disk's 512 or a nonzero
// reserved argument is refused, and the last case comes after the permission was given.
TEST_F(Win2kDiskTest, EnableWriteChecksItsArgumentsAndKeepsAPermission) {
  struct Case {
    int enable;
    uint32_t bytesPerSector;
    int reserved;
    int answer;
  } cases[] = {{0, 512, 0, 0}, {1, 4096, 0, 0}, {1, 512, 1, 0}, {1, 512, 0, 1}, {0, 512, 0, 0}};
  platform_.AddDisk();
  auto drive = Open();
  for (const Case& c : cases)
    EXPECT_EQ(drive->EnableWrite(c.enable, c.bytesPerSector, c.reserved), c.answer)
        << c.enable << " " << c.bytesPerSector << " " << c.reserved;
  // Enable 0 after a permission does not take it back.
  EXPECT_EQ(drive->WriteSectors(0, 1, nullptr), 1);
  // This is what withdraws the permission, as the refused write after it shows.
  EXPECT_EQ(drive->DisableWrite(), 1);
  EXPECT_EQ(drive->WriteSectors(0, 1, nullptr), 0);
}

TEST_F(Win2kDiskTest, NothingIsOpenedForWritingBeforeTheFirstWriteWithData) {
  platform_.AddDisk();
  auto drive = Open();
  ASSERT_EQ(drive->IsWritable(), 1);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kOpenForWriting), 0u);
  ASSERT_EQ(drive->WriteSectors(0, 8, nullptr), 1);
  ASSERT_EQ(drive->WriteSectors(8, 8, nullptr), 1);
  ASSERT_EQ(drive->ReadSectors(0, 8, nullptr), 1);
  // The first write reopens the disk; the second write and the read go through the same handle.
  EXPECT_EQ(platform_.CountCalls(FakeCall::kOpenForWriting), 1u);
  EXPECT_EQ(platform_.OpenHandles(), 1u);  // the read-only handle was given up for the exclusive one
  drive.reset();
  EXPECT_EQ(platform_.OpenHandles(), 0u);
}

// The write test's enabling write of no sectors is where the disk is reopened, outside any timed
// transfer; a reopen that fails makes it answer 0. Neither records an event.
TEST_F(Win2kDiskTest, TheWriteOfNoSectorsReopensTheDiskForWriting) {
  FakeDisk refused;
  refused.openForWritingError = EBUSY;
  platform_.AddDisk();
  platform_.AddDisk(refused);
  auto drive = Open(0);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  EXPECT_EQ(drive->WriteSectors(0, 0, nullptr), 1);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kOpenForWriting), 1u);
  // The disk is already open for writing, so asking again succeeds without a second open.
  EXPECT_EQ(drive->WriteSectors(0, 0, nullptr), 1);
  ASSERT_EQ(drive->WriteSectors(64, 8, nullptr), 1);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kOpenForWriting), 1u);
  EXPECT_EQ(events_.events.size(), 1u);  // the write of data alone

  auto busy = Open(1);
  ASSERT_EQ(busy->EnableWrite(1, 512, 0), 1);
  // EBUSY from the exclusive open is the error 16 in the log line. As no data was to be moved, the
  // event count stays at 1.
  EXPECT_EQ(busy->WriteSectors(0, 0, nullptr), 0);
  EXPECT_EQ(Lines().back(), "写入 1: 错误 16 扇区 0 计数 0");
  EXPECT_EQ(events_.events.size(), 1u);
}

TEST_F(Win2kDiskTest, AWriteTheExclusiveOpenRefusesFails) {
  FakeDisk disk;
  disk.openForWritingError = EBUSY;
  platform_.AddDisk(disk);
  auto drive = Open();
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  EXPECT_EQ(drive->WriteSectors(64, 8, nullptr), 0);
  EXPECT_EQ(Lines().back(), "写入 0: 错误 16 扇区 64 计数 8");
  // Unlike the write of no sectors, this one carried data, so the failure is recorded as an event
  // even though nothing was written.
  ASSERT_EQ(events_.events.size(), 1u);
  EXPECT_EQ(events_.events[0].failed, 1);
  EXPECT_EQ(drive->NextSector(), 0u);
}

TEST_F(Win2kDiskTest, FlushIsRecordedAndAFailedOneMarkedFailed) {
  platform_.AddDisk();
  auto drive = Open();
  EXPECT_EQ(drive->FlushCache(), 1);
  platform_.Disk(0).flushError = EIO;
  NewLines();
  EXPECT_EQ(drive->FlushCache(), 0);
  // The number at the end is EIO.
  EXPECT_EQ(NewLines(), (std::vector<std::string>{"刷新 0: 失败错误 5"}));
  ASSERT_EQ(events_.events.size(), 2u);
  // A flush has no position or length, so both stay 0. The end must lie after the start, which
  // needs one clock reading before the flush and another after it.
  for (const Event& event : events_.events) {
    EXPECT_EQ(event.type, kEventFlush);
    EXPECT_EQ(event.count, 0u);
    EXPECT_EQ(event.sector, 0u);
    EXPECT_LT(event.start, event.end);
  }
  EXPECT_EQ(events_.events[0].failed, 0);
  EXPECT_EQ(events_.events[1].failed, 1);
}

TEST_F(Win2kDiskTest, WithoutAnEventLogNothingIsTimedOrRecorded) {
  platform_.AddDisk();
  auto drive = Open(0, false);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  EXPECT_EQ(drive->ReadSectors(0, 8, nullptr), 1);
  EXPECT_EQ(drive->WriteSectors(100, 8, nullptr), 1);
  EXPECT_EQ(drive->FlushCache(), 1);
  // The failing path is included too, since it would also record an event if there were a log.
  platform_.Disk(0).readError = EIO;
  EXPECT_EQ(drive->ReadSectors(0, 8, nullptr), 0);
  // Without a log the clock must not be read at all, so an unlogged drive does no timing work.
  EXPECT_EQ(clock_.reads, 0u);
  EXPECT_TRUE(events_.events.empty());
}

TEST_F(Win2kDiskTest, GeometryIsAskedOnEveryCallAndLogged) {
  FakeDisk disk;
  disk.sizeBytes = 3ull << 40;
  disk.sectorSize = 4096;
  platform_.AddDisk(disk);
  auto drive = Open();
  NewLines();
  EXPECT_EQ(drive->GetBytesPerSector(), 4096u);
  // 3 TiB / 4096 = 805306368. The geometry reports one track per cylinder and one sector per
  // track, so the cylinder count in the log line is the same number.
  EXPECT_EQ(drive->GetSectorCount(), (3ull << 40) / 4096);
  EXPECT_EQ(drive->HasMedia(), 1);
  // Three questions were asked, but only one line is written.
  EXPECT_EQ(NewLines(),
            (std::vector<std::string>{"介质块大小 0: cyl 805306368, type 12, tpc 1, spt 1, bps 4096"}));
  // Set on the open drive: the next answers change at once, so the geometry is not remembered from
  // the opening.
  platform_.Disk(0).geometryError = EIO;
  EXPECT_EQ(drive->GetBytesPerSector(), 0u);
  EXPECT_EQ(drive->GetSectorCount(), 0u);
  EXPECT_EQ(drive->HasMedia(), 0);
  EXPECT_EQ(NewLines(), (std::vector<std::string>{"介质块大小 0: 错误 IOCTL_DISK_GET_DRIVE_GEOMETRY"}));
  // Without a sector size neither a transfer nor a permission is possible, and the refused read
  // records no event.
  EXPECT_EQ(drive->ReadSectors(0, 1, nullptr), 0);
  EXPECT_EQ(drive->EnableWrite(1, 4096, 0), 0);
  EXPECT_TRUE(events_.events.empty());
}

TEST_F(Win2kDiskTest, ADriveThatDoesNotOpenIsNullWithoutALogLine) {
  FakeDisk disk;
  disk.openError = EACCES;
  platform_.AddDisk(disk);
  Open(0);  // the first opening in the process writes the one-time dump of all disks
  NewLines();
  EXPECT_EQ(Open(0), nullptr);
  EXPECT_EQ(Open(1), nullptr);  // beyond the catalogue
  EXPECT_TRUE(NewLines().empty());
  // A failed opening must not leave a handle behind.
  EXPECT_EQ(platform_.OpenHandles(), 0u);
}

TEST_F(Win2kDiskTest, TellsWhichDiskItOpened) {
  platform_.AddDisk();
  FakeDisk second;
  second.name = "sdb";
  second.removable = true;
  // The device number and disk sequence number are given explicitly so that they can be recognised
  // in the identity below.
  platform_.AddDisk(second, 0x810, 77);
  auto drive = Open(1);
  DriveIdentity identity;
  ASSERT_TRUE(OpenedDriveIdentity(drive.get(), &identity));
  EXPECT_EQ(identity.name, "sdb");
  EXPECT_EQ(identity.devicePath, "/dev/sdb");
  EXPECT_EQ(identity.deviceNumber, 0x810u);
  EXPECT_EQ(identity.diskseq, 77u);
  EXPECT_EQ(drive->IsRemovable(), 1);
  // A null drive is answered with false rather than dereferenced.
  EXPECT_FALSE(OpenedDriveIdentity(nullptr, &identity));
}

}  // namespace
}  // namespace vesk
