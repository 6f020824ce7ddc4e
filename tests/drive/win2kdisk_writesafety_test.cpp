/*
 * Checks when a drive may be written: a fixed drive is refused once a partition, a signature or a
 * current use is found on it, a removable drive for its use alone. The helpers build fake disks
 * that differ from the default in a few fields. A test adds one to a fake platform, opens it
 * through the fixture and asks IsWritable or EnableWrite. The answers, the run log's lines and the
 * platform's recorded calls are then compared with what the case expects.
 */
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/diskimages.h"
#include "win2kdiskfixture.h"

namespace vesk {
namespace {

using testing::FakeCall;
using testing::FakeDisk;
using testing::GptImage;
using testing::MbrImage;
using Win2kDiskTest = testing::Win2kDiskTest;

// One row of the rule's table. writable is an int because it is compared directly with the 1 or 0
// that IsWritable and EnableWrite return.
struct SafetyCase {
  const char* what;
  FakeDisk disk;
  int writable;
};

// The defaults describe an idle fixed disk, so With({}) is the blank disk that the rule accepts,
// and a case spells out just what differs from it.
FakeDisk With(std::vector<uint8_t> content, bool removable = false, DriveUse use = DriveUse::kNone) {
  FakeDisk disk;
  disk.content = std::move(content);
  disk.removable = removable;
  disk.use = use;
  return disk;
}

// With no content given, the signature is the one thing that can get a fixed disk refused.
FakeDisk Signed(DiskSignature signature, bool removable = false, std::vector<uint8_t> content = {}) {
  FakeDisk disk = With(std::move(content), removable);
  disk.signature = signature;
  return disk;
}

FakeDisk ProbeFails() {
  FakeDisk disk;
  disk.signatureError = EIO;
  return disk;
}

// The content stays empty, so the refusal has to come from the kernel's partition list and not
// from a table on the disk.
FakeDisk WithKernelPartition() {
  FakeDisk disk;
  disk.partitions = {{"sda1", 0, 1, 1 << 20, 1 << 20}};
  return disk;
}

TEST_F(Win2kDiskTest, WriteSafetyRule) {
  // 64 MiB in 512-byte sectors is 131072, the disk size for which the GPT image is built.
  const uint64_t sectors = (64ull << 20) / 512;
  SafetyCase cases[] = {
      {"blank fixed disk", With({}), 1},
      {"fixed, every slot type 0", With(MbrImage({{0, 0, 0}, {0, 0, 0}})), 1},
      {"fixed, one MBR slot used", With(MbrImage({{2048, 1000, 0x83}})), 0},
      {"fixed, protective MBR and GPT", With(GptImage({{2048, 4096}}, sectors)), 0},
      {"fixed, a partition only the kernel lists", WithKernelPartition(), 0},
      {"fixed, whole-disk file system mounted", With({}, false, DriveUse::kMounted), 0},
      {"fixed, whole-disk swap", With({}, false, DriveUse::kSwap), 0},
      {"fixed, LVM or RAID member", With({}, false, DriveUse::kHeld), 0},
      {"fixed, held exclusively elsewhere", With({}, false, DriveUse::kBusy), 0},
      {"fixed, backing a loop device", With({}, false, DriveUse::kStacked), 0},
      {"fixed, whole-disk file system", Signed(DiskSignature::kFileSystem), 0},
      {"fixed, whole-disk swap not active", Signed(DiskSignature::kSwap), 0},
      {"fixed, LVM physical volume not active", Signed(DiskSignature::kVolumeManager), 0},
      {"fixed, RAID member not assembled", Signed(DiskSignature::kRaid), 0},
      {"fixed, empty MBR and a table libblkid knows",
       Signed(DiskSignature::kPartitionTable, false, MbrImage({})), 0},
      {"removable with a partition", With(MbrImage({{2048, 1000, 0x0C}}), true), 1},
      {"removable with a whole-disk file system", Signed(DiskSignature::kFileSystem, true), 1},
      {"removable and mounted", With(MbrImage({{2048, 1000, 0x0C}}), true, DriveUse::kMounted), 0},
      {"removable, backing a loop device", With({}, true, DriveUse::kStacked), 0},
  };
  for (SafetyCase& c : cases) {
    // A platform made for the case starts its call counts at zero, so the counts below belong to
    // this disk alone.
    testing::FakeDrivePlatform platform;
    platform.AddDisk(c.disk);
    auto drive = Open();
    ASSERT_TRUE(drive) << c.what;
    EXPECT_EQ(drive->IsWritable(), c.writable) << c.what;
    // EnableWrite has to reach the same verdict as IsWritable, also when it is asked second on the
    // same open drive.
    EXPECT_EQ(drive->EnableWrite(1, 512, 0), c.writable) << c.what;
    // A removable drive's partition table and signature are not read; nothing is ever opened for
    // writing.
    if (c.disk.removable) {
      EXPECT_EQ(platform.CountCalls(FakeCall::kRead), 0u) << c.what;
      EXPECT_EQ(platform.CountCalls(FakeCall::kSignature), 0u) << c.what;
    }
    EXPECT_EQ(platform.CountCalls(FakeCall::kOpenForWriting), 0u) << c.what;
  }
}

// Partition lines give bytes where the MBR gives sectors: start 2048 * 512 = 1048576, length 1000
// * 512 = 512000, and type 0x83 is printed as 131. A disk refused as a whole gets one entry from 0
// over its full 67108864 bytes, with a type that depends on the reason: 131 when mounted, 127 when
// it backs a loop device, 253 for a RAID signature.
TEST_F(Win2kDiskTest, WriteSafetyLogLines) {
  struct Case {
    FakeDisk disk;
    uint32_t buffer;
    std::vector<std::string> lines;
  } cases[] = {
      {With(MbrImage({{0, 0, 0}, {2048, 1000, 0x83, true}})),
       65536,
       {"写入介质 0 - PARTITION INFORMATION",
        " 分区 1, 启动 1048576, 长度 512000, 隐藏 2048, 类型 131, 引导 1, 识别 1, 重写 0",
        "可写的介质 0: 返回 false, 找到了有效分区"}},
      {With({}, false, DriveUse::kMounted),
       65536,
       {"写入介质 0 - PARTITION INFORMATION",
        " 分区 0, 启动 0, 长度 67108864, 隐藏 0, 类型 131, 引导 0, 识别 1, 重写 0",
        "可写的介质 0: 返回 false, 找到了有效分区"}},
      {With({}, false, DriveUse::kStacked),
       65536,
       {"写入介质 0 - PARTITION INFORMATION",
        " 分区 0, 启动 0, 长度 67108864, 隐藏 0, 类型 127, 引导 0, 识别 1, 重写 0",
        "可写的介质 0: 返回 false, 找到了有效分区"}},
      {Signed(DiskSignature::kRaid),
       65536,
       {"写入介质 0 - PARTITION INFORMATION",
        " 分区 0, 启动 0, 长度 67108864, 隐藏 0, 类型 253, 引导 0, 识别 1, 重写 0",
        "可写的介质 0: 返回 false, 找到了有效分区"}},
      {With({}), 65536, {"写入介质 0 - PARTITION INFORMATION", "可写的介质 0: 返回 true"}},
      {With({}, true), 65536, {"写入介质 0: 可移动设备"}},
      {With({}, true, DriveUse::kSwap),
       65536,
       {"写入介质 0: 可移动设备", "可写的介质 0: 返回 false, 找到了有效分区"}},
      // Sector 0 does not fit a 256-byte buffer: the layout cannot be read.
      {With({}), 256, {"写入介质 0: IOCTL_DISK_GET_DRIVE_LAYOUT 错误"}},
      // Nor can it when the signature probe cannot read the disk.
      {ProbeFails(), 65536, {"写入介质 0: IOCTL_DISK_GET_DRIVE_LAYOUT 错误"}},
  };
  for (Case& c : cases) {
    testing::FakeDrivePlatform platform;
    platform.AddDisk(c.disk);
    auto drive = Open(0, true, c.buffer);
    ASSERT_TRUE(drive);
    // Drops the lines logged while the drive was opened, and those of earlier cases, since the
    // cases share one log file.
    NewLines();
    drive->IsWritable();
    EXPECT_EQ(NewLines(), c.lines);
  }
}

TEST_F(Win2kDiskTest, ARefusedDriveIsNeverWritten) {
  platform_.AddDisk(With(MbrImage({{2048, 1000, 0x83}})));
  auto drive = Open();
  EXPECT_EQ(drive->EnableWrite(1, 512, 0), 0);
  // The null pointer shows that the refusal does not depend on data being supplied; a count of 0
  // on the next line is answered with 0 as well.
  EXPECT_EQ(drive->WriteSectors(4096, 8, nullptr), 0);
  EXPECT_EQ(drive->WriteSectors(4096, 0, nullptr), 0);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kWrite), 0u);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kOpenForWriting), 0u);
}

}  // namespace
}  // namespace vesk
