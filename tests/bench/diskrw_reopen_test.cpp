#include <cerrno>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "benchwait.h"
#include "drive/win2kdisk.h"
#include "support/fakeclock.h"
#include "support/fakedriveplatform.h"

namespace vesk {
namespace {

using testing::FakeCall;
using testing::FakeDisk;

constexpr uint32_t kZoneBytes = 8 << 20;  // the full test's zones on a disk below 1 GB

// A full write test through the live drive on the fake platform, whose 64 KiB writes take 0.1 ms
// (655,360,000 B/s) and whose exclusive reopen for writing takes reopenTicks.
struct FullWriteTest {
  explicit FullWriteTest(uint64_t reopenTicks, int reopenError = 0) {
    platform.AttachClock(&clock);
    FakeDisk disk;
    disk.sizeBytes = 32 << 20;
    disk.writeTicks = 100000;
    disk.openForWritingTicks = reopenTicks;
    disk.openForWritingError = reopenError;
    platform.AddDisk(disk);
    drive = NewWin2kDisk(0, nullptr, 524288);
    EXPECT_EQ(drive->EnableWrite(1, 512, 0), 1);
    write = NewDiskRwBenchmark({1, 0, 65536, 0, 0, kZoneBytes, 0});
    write->Start(drive.get());
    state = testing::WaitForEnd(write.get());
  }

  // Every result of zone 0.
  std::vector<uint64_t> ZoneZero() {
    std::vector<uint64_t> values;
    for (uint32_t kind : {kPosition, kMaximum, kMinimum, kAverage, kMedian, kStdDeviation}) {
      uint64_t value = 0;
      EXPECT_TRUE(write->GetResult(kind, 0, &value));
      values.push_back(value);
    }
    return values;
  }

  testing::FakeClock clock;
  testing::FakeDrivePlatform platform;
  std::unique_ptr<I_VeskDevice> drive;
  std::unique_ptr<I_Benchmark> write;
  uint32_t state = kRunning;
};

TEST(WriteTestReopen, TheReopenForWritingIsNotTimed) {
  FullWriteTest instant(0);
  FullWriteTest slow(1000000);  // 1 ms
  ASSERT_EQ(instant.state, kDone);
  ASSERT_EQ(slow.state, kDone);
  EXPECT_EQ(slow.ZoneZero(), instant.ZoneZero());
  EXPECT_EQ(instant.ZoneZero()[2], 655360000u);  // the minimum rate
  EXPECT_EQ(slow.platform.CountCalls(FakeCall::kOpenForWriting), 1u);
}

TEST(WriteTestReopen, AReopenThatFailsEndsTheTestAsWritesNotEnabled) {
  FullWriteTest refused(0, EBUSY);
  EXPECT_EQ(refused.state, kWriteNotEnabled);
  EXPECT_EQ(refused.write->GetResultCount(), 0u);
  EXPECT_EQ(refused.platform.CountCalls(FakeCall::kWrite), 0u);
}

}  // namespace
}  // namespace vesk
