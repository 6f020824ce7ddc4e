#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "benchwait.h"
#include "drive/win2kdisk.h"
#include "platform/clock.h"
#include "platform/drivecatalogue.h"
#include "support/devices.h"

namespace vesk {
namespace {

constexpr uint32_t MiB = 1048576;
constexpr uint32_t kIoBuffer = 512 * 1024;

// The system's counter, with every sleep a hundredth as long: the tests keep the test run's
// parameters without waiting the seconds of its pauses and load samples.
class ShortSleepClock final : public Clock {
 public:
  // The object registers itself by address, so it has to outlive whatever asks for the time. The
  // fixture declares it first and therefore destroys it last.
  ShortSleepClock() { SetClock(this); }
  ~ShortSleepClock() override { SetClock(nullptr); }
  uint64_t Counter() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
  }
  uint64_t Frequency() override { return 1000000000u; }
  uint32_t TickMs() override { return uint32_t(Counter() / 1000000u); }
  void SleepMs(uint32_t milliseconds) override {
    // One millisecond becomes 10,000 ns, so a 1000 ms pause takes 10 ms. The seconds field stays
    // 0, which works only while the product is below 10^9 ns, that is for pauses under 100,000 ms;
    // nanosleep rejects a larger value.
    timespec pause{0, long(milliseconds) * 10000L};
    nanosleep(&pause, nullptr);
  }
};

// One loop device made by the test, the only drive the catalogue lists, opened as drive 0.
class BenchOnLoopDevice : public ::testing::Test {
 protected:
  void Open(uint64_t size, const std::vector<uint8_t>& content = {}) {
    loop = std::make_unique<testing::LoopDevice>(size, content);
    ASSERT_TRUE(loop->Ok());
    SetDriveAllowList({loop->Name()});
    drive = NewWin2kDisk(0, nullptr, kIoBuffer);
    ASSERT_TRUE(drive);
  }
  ~BenchOnLoopDevice() override {
    drive.reset();
    ClearDriveAllowList();
  }

  uint64_t Result(I_Benchmark* benchmark, uint32_t kind, uint32_t index) {
    uint64_t value = 0;
    EXPECT_TRUE(benchmark->GetResult(kind, index, &value)) << kind << "/" << index;
    return value;
  }

  ShortSleepClock clock;
  std::unique_ptr<testing::LoopDevice> loop;
  std::unique_ptr<I_VeskDevice> drive;
};

// Plausible for any storage the tests run on: above 1 MB/s, below 1 TB/s.
void ExpectPlausibleRate(uint64_t bytesPerSecond) {
  EXPECT_GT(bytesPerSecond, 1000000u);
  EXPECT_LT(bytesPerSecond, 1000000000000u);
}

TEST_F(BenchOnLoopDevice, BurstRate) {
  VESK_REQUIRE_ROOT();
  Open(64 * MiB);
  std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({0x20000, 0x8000, 125, 0x40000, 1, 32, 0}));
  burst->Start(drive.get());
  ASSERT_EQ(testing::WaitForEnd(burst.get()), kDone);
  EXPECT_GE(burst->GetResultCount(), 3u);
  for (uint32_t index = 1; index <= 3; ++index) {
    EXPECT_EQ(Result(burst.get(), kPosition, index), 0x20000u >> (index - 1));
    ExpectPlausibleRate(Result(burst.get(), kMaximum, index));
    EXPECT_GE(Result(burst.get(), kMaximum, index), Result(burst.get(), kMinimum, index));
  }
}

TEST_F(BenchOnLoopDevice, CpuUtilisation) {
  VESK_REQUIRE_ROOT();
  Open(64 * MiB);
  std::unique_ptr<I_Benchmark> cpu(NewCpuBenchmark({5000, 5000, 0x10000}));
  cpu->Start(drive.get());
  ASSERT_EQ(testing::WaitForEnd(cpu.get()), kDone);
  for (uint32_t index : {1u, 2u}) {
    EXPECT_LE(Result(cpu.get(), kMinimum, index), Result(cpu.get(), kMedian, index));
    EXPECT_LE(Result(cpu.get(), kMedian, index), Result(cpu.get(), kMaximum, index));
    EXPECT_LE(Result(cpu.get(), kMaximum, index), 1000u);  // tenths of a percent
  }
}

TEST_F(BenchOnLoopDevice, RandomAccess) {
  VESK_REQUIRE_ROOT();
  Open(256 * MiB);
  std::unique_ptr<I_Benchmark> access(NewRAccessBenchmark({512, 0}));
  access->Start(drive.get());
  ASSERT_EQ(testing::WaitForEnd(access.get()), kDone);
  EXPECT_EQ(access->GetResultCount(), 1u);
  EXPECT_LE(Result(access.get(), kMinimum, 0), Result(access.get(), kMedian, 0));
  EXPECT_LE(Result(access.get(), kMedian, 0), Result(access.get(), kMaximum, 0));
  EXPECT_LT(Result(access.get(), kAverage, 0), 100000u);  // below a second, in hundredths of a ms
}

TEST_F(BenchOnLoopDevice, SequentialRead) {
  VESK_REQUIRE_ROOT();
  Open(300 * MiB);
  std::unique_ptr<I_Benchmark> read(NewDiskRwBenchmark({0, 1, 65536, 64, 4 * MiB, 4 * MiB, 0}));
  read->Start(drive.get());
  ASSERT_EQ(testing::WaitForEnd(read.get()), kDone);
  ASSERT_EQ(read->GetResultCount(), 2u);
  EXPECT_EQ(Result(read.get(), kPosition, 1), 300ull * MiB - 8 * MiB - 512);
  for (uint32_t zone : {0u, 1u}) {
    ExpectPlausibleRate(Result(read.get(), kAverage, zone));
    EXPECT_GE(Result(read.get(), kMaximum, zone), Result(read.get(), kMinimum, zone));
  }
}

TEST_F(BenchOnLoopDevice, SequentialWriteWritesOnlyItsZones) {
  VESK_REQUIRE_ROOT();
  const uint64_t size = 64 * MiB;
  const uint8_t kPattern = 0xA5;
  Open(size, std::vector<uint8_t>(size, kPattern));
  ASSERT_TRUE(drive->EnableWrite(1, drive->GetBytesPerSector(), 0));
  std::unique_ptr<I_Benchmark> write(NewDiskRwBenchmark({1, 1, 65536, 64, 4 * MiB, 4 * MiB, 0}));
  write->Start(drive.get());
  ASSERT_EQ(testing::WaitForEnd(write.get()), kDone);
  ASSERT_EQ(write->GetResultCount(), 2u);
  const uint64_t first = Result(write.get(), kPosition, 0);
  const uint64_t last = Result(write.get(), kPosition, 1);
  ASSERT_EQ(first, 65536u);
  ASSERT_EQ(last, size - 8 * MiB - 512);
  drive.reset();  // closes the drive, so every write has reached the image

  auto untouched = [&](uint64_t from, uint64_t to) {
    auto bytes = loop->ReadImage(from, to - from);
    return std::all_of(bytes.begin(), bytes.end(), [&](uint8_t b) { return b == kPattern; });
  };
  EXPECT_TRUE(untouched(0, first));
  EXPECT_TRUE(untouched(first + 8 * MiB, last));
  EXPECT_TRUE(untouched(last + 8 * MiB, size));
  EXPECT_FALSE(untouched(first, first + 8 * MiB));
  EXPECT_FALSE(untouched(last, last + 8 * MiB));
}

}  // namespace
}  // namespace vesk
