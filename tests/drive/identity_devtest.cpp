/*
 * Checks how a real loop device is identified, from its sysfs descriptors up to the opened drive's
 * description, size, mount points and run log text. The fixture limits the drive catalogue to the
 * test's own loop device, which therefore opens as drive 0. The tests ask for root first, since
 * they make and mount devices.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drive/drivedescription.h"
#include "drive/mountpoints.h"
#include "drive/runlog.h"
#include "drive/storagedescriptors.h"
#include "drive/win2kdisk.h"
#include "faketree.h"
#include "platform/drivecatalogue.h"
#include "support/devices.h"
#include "support/filebytes.h"

namespace vesk {
namespace {

using testing::LoopDevice;

// Moves on by one character after a hit, so overlapping matches count: "aa" is found twice in
// "aaa". The piece must not be empty, or each position would count.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The drive catalogue holds only the loop device the test made.
class LoopDriveIdentity : public ::testing::Test {
 protected:
  // The allow list outlives the test object, so it is cleared here; otherwise later tests would
  // look for a loop device that is gone. The log is closed before tree_ removes its folder.
  ~LoopDriveIdentity() override {
    CloseLog();
    ClearDriveAllowList();
  }
  // Sets the allow list before opening, because index 0 is looked up among the allowed drives.
  std::unique_ptr<I_VeskDevice> OpenOnly(const LoopDevice& loop) {
    SetDriveAllowList({loop.Name()});
    return std::unique_ptr<I_VeskDevice>(NewWin2kDisk(0, nullptr, 65536));
  }
  testing::FakeTree tree_;
};

TEST_F(LoopDriveIdentity, DescriptorsFromSysfs) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(64 << 20);
  ASSERT_TRUE(loop.Ok());
  SystemRoots roots;
  EXPECT_EQ(BusOfDisk(roots, loop.Name()), kBusUnknown);
  std::vector<uint8_t> device = DeviceDescriptorOfDisk(roots, loop.Name());
  EXPECT_EQ(ReadLe32(&device[device_descriptor::kBusType]), kBusUnknown);
  EXPECT_EQ(device[device_descriptor::kRemovableMedia], 0);
  // The size is taken before the extra zero byte is added, so DescribeDevice is told the
  // descriptor's true length and the zero lies just beyond it. The data pointer must be fetched
  // after push_back, which may move the buffer.
  uint32_t size = uint32_t(device.size());
  device.push_back(0);
  // A loop device reports no vendor or model: its kind names it, never its backing file.
  EXPECT_EQ(DescribeDevice(device.data(), size), "Loop device ");
  EXPECT_EQ(MountPointList(roots, loop.Name()), "");
  ASSERT_TRUE(loop.FormatAndMount());
  EXPECT_EQ(MountPointList(roots, loop.Name()), loop.MountPoint());
}

TEST_F(LoopDriveIdentity, OpenedDriveDescribesItself) {
  VESK_REQUIRE_ROOT();
  struct Case {
    uint64_t size;
    uint32_t sectorSize;
    const char* listText;
  } cases[] = {{64 << 20, 512, "() Loop device  (67.1MB)"}, {32 << 20, 4096, "() Loop device  (33.6MB)"}};
  for (const Case& c : cases) {
    LoopDevice loop(c.size, {}, c.sectorSize);
    ASSERT_TRUE(loop.Ok());
    std::unique_ptr<I_VeskDevice> drive = OpenOnly(loop);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->GetBusType(), kBusUnknown);
    EXPECT_EQ(drive->IsRemovable(), 0);
    EXPECT_STREQ(drive->GetDescription(), "Loop device ");
    EXPECT_EQ(drive->GetBytesPerSector(), c.sectorSize);
    EXPECT_EQ(drive->GetSectorCount(), c.size / c.sectorSize);
    EXPECT_STREQ(drive->GetDriveLetters(), "");
    char text[kDriveDescriptionBufferSize];
    FormatDriveDescription(drive.get(), text);
    EXPECT_STREQ(text, c.listText);
  }
}

TEST_F(LoopDriveIdentity, MountedDriveListsItsMountPoint) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(64 << 20);
  ASSERT_TRUE(loop.FormatAndMount());
  std::unique_ptr<I_VeskDevice> drive = OpenOnly(loop);
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetDriveLetters(), loop.MountPoint());
  loop.Unmount();
  // The drive stays open across the unmount, so an empty answer shows that mount points are looked
  // up afresh and not kept from the opening.
  EXPECT_STREQ(drive->GetDriveLetters(), "");
}

// Each drive is closed again at the end of its statement, so these are two separate openings. If
// an earlier test in the process has already opened a drive, the process-wide dumps are missing
// here and dumpedOnce is 0; the expected counts are then 2 instead of 3.
TEST_F(LoopDriveIdentity, RunLogHoldsTheDumpsOnceAndTheDevicesEveryOpening) {
  VESK_REQUIRE_ROOT();
  LoopDevice loop(16 << 20);
  ASSERT_TRUE(loop.Ok());
  OpenLog(tree_.Path("dump.log").c_str());
  EXPECT_NE(OpenOnly(loop), nullptr);
  EXPECT_NE(OpenOnly(loop), nullptr);
  CloseLog();
  std::string log = testing::FileBytes(tree_.Path("dump.log"));
  // The process-wide dumps come at its first opening, which is this test's when it runs alone.
  size_t dumpedOnce = Count(log, "设备安装 Dixxxx 信息 0\r\n");
  EXPECT_LE(dumpedOnce, 1u);
  EXPECT_EQ(Count(log, "** 设备 1 不存在。\r\n"), dumpedOnce);
  EXPECT_LE(Count(log, "PhysicalDrive0: " + loop.Device() + "\r\n"), 1u);
  // Every opening dumps its device (as does the dump of all disks).
  EXPECT_EQ(Count(log, "设备调试信息 0\r\n"), 2 + dumpedOnce) << log;
  EXPECT_EQ(Count(log, " 设备路径: " + loop.Device() + "\r\n"), 2 + dumpedOnce);
  EXPECT_EQ(Count(log, "deviceLetters 0: \r\n"), 2u);
}

}  // namespace
}  // namespace vesk
