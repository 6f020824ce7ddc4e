#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/waituntil.h"
#include "win2kdiskfixture.h"

namespace vesk {
namespace {

using testing::FakeCall;
using testing::WaitUntil;
using Win2kDiskTest = testing::Win2kDiskTest;

const char* const kStackedLine = "写入介质 0: 正在使用中 (/dev/loop7)";

size_t Occurrences(const std::vector<std::string>& lines, const std::string& line) {
  return size_t(std::count(lines.begin(), lines.end(), line));
}

// A loop device stacked on the disk while it is written: the next write fails without reaching the
// disk, as a failed transfer (its line, an event marked failed), and so does every later one; the
// watch says so in one line.
TEST_F(Win2kDiskTest, AUseAppearingWhileWritingRefusesEveryLaterWrite) {
  platform_.AddDisk();
  auto drive = Open();
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  ASSERT_EQ(drive->WriteSectors(0, 0, nullptr), 1);
  ASSERT_EQ(drive->WriteSectors(200, 8, nullptr), 1);
  NewLines();

  platform_.SetUse(0, DriveUse::kStacked, "/dev/loop7");
  platform_.SendDeviceEvent();
  ASSERT_TRUE(WaitUntil([&] { return Occurrences(Lines(), kStackedLine) == 1; }));
  const size_t writes = platform_.CountCalls(FakeCall::kWrite);
  EXPECT_EQ(drive->WriteSectors(208, 8, nullptr), 0);
  EXPECT_EQ(events_.events.back().type, kEventWrite);
  EXPECT_EQ(events_.events.back().failed, 1);
  EXPECT_EQ(drive->WriteSectors(208, 8, nullptr), 0);
  EXPECT_EQ(drive->WriteSectors(0, 0, nullptr), 0);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kWrite), writes);
  EXPECT_EQ(drive->NextSector(), 208u);

  // Nothing ends the refusal but the end of the permission; the line stays the only one.
  platform_.SetUse(0, DriveUse::kNone);
  platform_.SendDeviceEvent();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(drive->WriteSectors(208, 8, nullptr), 0);
  drive->DisableWrite();
  EXPECT_EQ(NewLines(),
            (std::vector<std::string>{kStackedLine, "写入 0: 错误 16 扇区 208 计数 8",
                                      "写入 0: 错误 16 扇区 208 计数 8", "写入 0: 错误 16 扇区 0 计数 0",
                                      "写入 0: 错误 16 扇区 208 计数 8"}));
  EXPECT_EQ(platform_.CountCalls(FakeCall::kWrite), writes);
}

// While nothing uses the disk the watch checks on every event and writes nothing to the log.
TEST_F(Win2kDiskTest, TheWatchLogsNothingWhileNothingUsesTheDisk) {
  platform_.AddDisk();
  auto drive = Open();
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  ASSERT_EQ(drive->WriteSectors(0, 0, nullptr), 1);
  NewLines();
  for (size_t sent = 1; sent <= 5; ++sent) {
    platform_.SendDeviceEvent();
    ASSERT_TRUE(WaitUntil([&] { return platform_.CountCalls(FakeCall::kListedUse) >= sent; }));
    ASSERT_EQ(drive->WriteSectors(8 * sent, 8, nullptr), 1);
  }
  // The drive's own exclusive hold (an exclusive open refused) is no use of the disk.
  platform_.SetUse(0, DriveUse::kBusy);
  platform_.SendDeviceEvent();
  ASSERT_TRUE(WaitUntil([&] { return platform_.CountCalls(FakeCall::kListedUse) >= 6; }));
  EXPECT_EQ(drive->WriteSectors(48, 8, nullptr), 1);
  drive->DisableWrite();
  EXPECT_EQ(NewLines(), std::vector<std::string>{});
}

// A use whose event never comes (or a system without the event socket) is found by the check that
// runs once a second.
TEST_F(Win2kDiskTest, TheWatchChecksAgainWithoutEvents) {
  platform_.AddDisk();
  auto drive = Open();
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  platform_.SetUse(0, DriveUse::kMounted, "/dev/sda1");
  ASSERT_TRUE(WaitUntil([&] { return Occurrences(Lines(), "写入介质 0: 正在使用中 (/dev/sda1)") == 1; }));
  EXPECT_EQ(drive->WriteSectors(8, 8, nullptr), 0);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kWrite), 0u);
}

// The watch runs from the enabling of writes to DisableWrite or Close; writes are never enabled
// without it.
TEST_F(Win2kDiskTest, TheWatchRunsWhileWritesAreEnabled) {
  platform_.AddDisk();
  auto drive = Open();
  EXPECT_EQ(platform_.OpenWatches(), 0u);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  EXPECT_EQ(platform_.OpenWatches(), 1u);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);  // the test run enables twice: one watch
  EXPECT_EQ(platform_.OpenWatches(), 1u);
  drive->DisableWrite();
  EXPECT_EQ(platform_.OpenWatches(), 0u);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  EXPECT_EQ(platform_.OpenWatches(), 1u);
  drive.reset();
  EXPECT_EQ(platform_.OpenWatches(), 0u);

  // A use found ends with the permission: a later enabling applies the write-safety rule afresh.
  drive = Open();
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  platform_.SetUse(0, DriveUse::kStacked, "/dev/loop7");
  platform_.SendDeviceEvent();
  ASSERT_TRUE(WaitUntil([&] { return Occurrences(Lines(), kStackedLine) == 1; }));
  drive->DisableWrite();
  EXPECT_EQ(drive->EnableWrite(1, 512, 0), 0);
  EXPECT_EQ(platform_.OpenWatches(), 0u);  // a refused enabling leaves no watch behind
  platform_.SetUse(0, DriveUse::kNone);
  ASSERT_EQ(drive->EnableWrite(1, 512, 0), 1);
  EXPECT_EQ(drive->WriteSectors(8, 8, nullptr), 1);

  drive = Open();
  platform_.RefuseWatches(true);
  EXPECT_EQ(drive->EnableWrite(1, 512, 0), 0);
  EXPECT_EQ(drive->WriteSectors(8, 8, nullptr), 0);
  EXPECT_EQ(platform_.CountCalls(FakeCall::kOpenForWriting), 1u);
}

}  // namespace
}  // namespace vesk
