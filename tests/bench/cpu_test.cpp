#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "benchwait.h"
#include "logcapture.h"
#include "platform/littleendian.h"
#include "support/fakeclock.h"
#include "support/fakedrive.h"
#include "support/memorycollection.h"
#include "support/scriptedcputimes.h"

namespace vesk {
namespace {

using testing::FakeDrive;

class CpuTest : public ::testing::Test {
 protected:
  CpuTest() {
    drive.AttachClock(&clock);
    drive.SetLatency(1000000);  // 1 ms per read
    // The reader may touch the drive only after the idle phase and before the final state.
    drive.SetWatcher([this](const FakeDrive::Call&) {
      // Runs on the reader's thread, hence the atomic counter. A sample takes two reads of the
      // times, so fewer than idleReads means that the idle phase is not over yet.
      if (times.Reads() < idleReads || (cpu && cpu->GetState() != kRunning)) misplacedReads.fetch_add(1);
    });
  }
  // The watcher uses cpu and misplacedReads, which are destroyed before the drive, so it is
  // removed while both still exist.
  ~CpuTest() override { drive.SetWatcher(nullptr); }

  uint32_t Run(uint32_t idleMs = 5000, uint32_t loadMs = 5000, uint32_t readBlock = 0x10000) {
    idleReads = 2 * ((idleMs + 999) / 1000);
    cpu = NewCpuBenchmark({idleMs, loadMs, readBlock});
    cpu->Start(&drive);
    return testing::WaitForEnd(cpu.get());
  }

  uint64_t Result(uint32_t kind, uint32_t index) {
    uint64_t value = 0;
    EXPECT_TRUE(cpu->GetResult(kind, index, &value)) << kind << "/" << index;
    return value;
  }

  std::vector<uint8_t> SavedBlock() {
    testing::MemoryCollection collection;
    EXPECT_TRUE(cpu->Save(&collection, "VKCCPU"));
    return collection.Find("VKCCPU")->data;
  }

  testing::FakeClock clock;
  testing::ScriptedCpuTimes times;
  FakeDrive drive{1000000};
  std::unique_ptr<I_Benchmark> cpu;
  uint32_t idleReads = 10;
  std::atomic<uint32_t> misplacedReads{0};
};

TEST_F(CpuTest, IdleAndLoadedFigures) {
  times.PushLoads({2.0, 1.0, 3.0, 2.5, 1.5});       // idle
  times.PushLoads({15.0, 14.0, 17.0, 15.5, 13.5});  // loaded
  ASSERT_EQ(Run(), kDone);
  EXPECT_EQ(cpu->GetResultCount(), 3u);
  // Result 0 is the loaded figure minus the idle one, taken separately for each kind: median 150 -
  // 20 = 130, maximum 170 - 30 = 140, deviation 12 - 1 = 11.
  struct Expected {
    uint32_t kind, index;
    uint64_t value;
  } expected[] = {
      {kMaximum, 1, 30},      {kMinimum, 1, 10},      {kMedian, 1, 20},   {kAverage, 1, 20},
      {kStdDeviation, 1, 1},  {kMaximum, 2, 170},     {kMinimum, 2, 135}, {kMedian, 2, 150},
      {kAverage, 2, 150},     {kStdDeviation, 2, 12}, {kMedian, 0, 130},  {kMaximum, 0, 140},
      {kStdDeviation, 0, 11},
  };
  for (const Expected& e : expected) EXPECT_EQ(Result(e.kind, e.index), e.value) << e.kind << "/" << e.index;
  uint64_t value = 0;
  EXPECT_FALSE(cpu->GetResult(kPosition, 0, &value));
  EXPECT_FALSE(cpu->GetResult(6, 0, &value));
  EXPECT_FALSE(cpu->GetResult(kMaximum, 3, &value));

  auto block = SavedBlock();
  ASSERT_EQ(block.size(), 40u);
  // Five idle fields come first, then five loaded ones, in the order maximum, minimum, median,
  // average, deviation. The differences are not saved, as they can be worked out from these.
  const uint32_t fields[] = {30, 10, 20, 20, 1, 170, 135, 150, 150, 12};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(ReadLe32(block.data() + 4 * i), fields[i]) << i;

  EXPECT_GT(drive.Transfers(), 1u);
  EXPECT_EQ(misplacedReads.load(), 0u);
  // The reader starts at sector 0 and reads 128 sectors at a time.
  auto calls = drive.Calls();
  // A read block of 0x10000 bytes is 128 sectors of 512 bytes.
  EXPECT_EQ(calls[0].sector, 0u);
  EXPECT_EQ(calls[0].count, 128u);
  EXPECT_EQ(calls[1].sector, 128u);
}

TEST_F(CpuTest, DifferencesBelowZeroAnswerZero) {
  // The idle load is above the loaded one, so the median difference is 10 - 50. Results are
  // unsigned, and without the limit at zero this would wrap to a huge number.
  times.PushLoads({5.0});
  times.PushLoads({1.0});
  ASSERT_EQ(Run(1000, 1000), kDone);
  EXPECT_EQ(Result(kMedian, 0), 0u);
  EXPECT_EQ(Result(kStdDeviation, 0), 0u);  // 0 - 1
}

TEST_F(CpuTest, ReaderWrapsBeforeTheEndOfTheDrive) {
  // The third read would cover sectors 256 to 383, past the 300 available, so the reader has to
  // return to sector 0.
  drive.SetGeometry(300, 512);  // two reads of 128 sectors fit, a third would pass the end
  times.PushLoads({1.0});
  times.PushLoads({1.0, 1.0, 1.0});
  ASSERT_EQ(Run(1000, 3000), kDone);
  for (const auto& call : drive.Calls()) {
    EXPECT_TRUE(call.ok);
    EXPECT_TRUE(call.sector == 0 || call.sector == 128) << call.sector;
  }
}

TEST_F(CpuTest, SampleCountsFollowStartedSeconds) {
  struct Case {
    uint32_t idleMs, loadMs, reads;
  } cases[] = {{5000, 5000, 20}, {5001, 1000, 14}, {1000, 999, 4}};
  for (const Case& c : cases) {
    testing::ScriptedCpuTimes scripted;
    scripted.PushLoads({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    FakeDrive fresh{1000000};
    std::unique_ptr<I_Benchmark> cpu(NewCpuBenchmark({c.idleMs, c.loadMs, 0x10000}));
    cpu->Start(&fresh);
    EXPECT_EQ(testing::WaitForEnd(cpu.get()), kDone);
    EXPECT_EQ(scripted.Reads(), c.reads) << c.idleMs << "/" << c.loadMs;
  }
}

TEST_F(CpuTest, CancelDuringTheIdlePhaseNeverStartsTheReader) {
  times.PushLoads({2.0, 1.0, 3.0, 2.5, 1.5});
  times.OnRead([this](uint32_t n) {
    // Four reads complete two samples, so the cancel falls into the third. That sample is still
    // finished, which makes 6 reads and leaves the loads 2.0, 1.0 and 3.0 to reduce.
    if (n == 4) cpu->Cancel();  // inside the third sample
  });
  ASSERT_EQ(Run(), kCancelled);
  EXPECT_EQ(drive.Transfers(), 0u);
  EXPECT_EQ(times.Reads(), 6u);
  EXPECT_EQ(cpu->GetResultCount(), 0u);
  uint64_t value = 0;
  EXPECT_FALSE(cpu->GetResult(kMedian, 0, &value));
  // Only the three samples taken are reduced: no slot that was never filled is the minimum.
  auto block = SavedBlock();
  EXPECT_EQ(ReadLe32(block.data() + 0), 30u);
  EXPECT_EQ(ReadLe32(block.data() + 4), 10u);
  EXPECT_EQ(ReadLe32(block.data() + 8), 20u);
}

TEST_F(CpuTest, FailuresEndTheTestFailedAfterTheReaderStopped) {
  struct Case {
    const char* name;
    std::initializer_list<double> loads;
    int64_t throwAt;  // reader transfer that throws; -1 none
    bool readerLogged;
  } cases[] = {
      {"unreadable times in the idle phase", {1.0, 1.0}, -1, false},
      {"unreadable times in the loaded phase", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, -1, false},
      {"reader dies before its first read", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, 0, true},
      {"reader dies while loading", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}, 3, true},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    testing::ScriptedCpuTimes scripted;
    scripted.PushLoads(c.loads);
    FakeDrive fresh{1000000};
    std::unique_ptr<I_Benchmark> cpu(NewCpuBenchmark({5000, 5000, 0x10000}));
    std::atomic<uint32_t> afterFinal{0};
    fresh.SetWatcher([&](const FakeDrive::Call&) {
      if (cpu->GetState() != kRunning) afterFinal.fetch_add(1);
    });
    if (c.throwAt >= 0) fresh.At(uint64_t(c.throwAt), [] { throw std::runtime_error("reader"); });
    // The loaded phase waits for the reader to reach its fault, which the fake clock would outrun.
    scripted.OnRead([&](uint32_t n) {
      while (n == 10 && c.throwAt > 0 && fresh.Transfers() <= uint64_t(c.throwAt)) std::this_thread::yield();
    });
    cpu->Start(&fresh);
    EXPECT_EQ(testing::WaitForEnd(cpu.get()), kFailed) << c.name;
    const uint64_t transfers = fresh.Transfers();
    cpu.reset();
    EXPECT_EQ(fresh.Transfers(), transfers) << c.name;
    EXPECT_EQ(afterFinal.load(), 0u) << c.name;
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), c.readerLogged ? 1u : 0u) << c.name;
    if (c.readerLogged) {
      EXPECT_EQ(lines[0].rfind("异常: ReadThreadHeadler ", 0), 0u) << c.name;
    }
  }
}

TEST_F(CpuTest, ParametersThatCannotMeasureAreRefused) {
  // A read block below the drive's 512-byte sector would read no sectors, for ever.
  for (auto [idleMs, loadMs, readBlock] :
       {std::tuple{0u, 5000u, 0x10000u}, {5000u, 0u, 0x10000u}, {5000u, 5000u, 0u}, {5000u, 5000u, 511u}}) {
    EXPECT_EQ(Run(idleMs, loadMs, readBlock), kBadParameters) << readBlock;
    EXPECT_EQ(times.Reads(), 0u);
    EXPECT_TRUE(drive.Calls().empty());
  }
  times.PushLoads({1.0});
  times.PushLoads({2.0});
  EXPECT_EQ(Run(1000, 1000, 512), kDone);  // one sector a read
  EXPECT_EQ(drive.Calls().at(0).count, 1u);
}

TEST_F(CpuTest, ProgressMeasuresTimeAgainstThePlannedDuration) {
  clock.Advance(3000ull * 1000000);
  std::unique_ptr<I_Benchmark> unstarted(NewCpuBenchmark({5000, 5000, 0x10000}));
  EXPECT_EQ(unstarted->GetProgress(), 0);
  // No scripted times: the run fails at once, leaving the clock where Start read it.
  ASSERT_EQ(Run(), kFailed);
  EXPECT_EQ(cpu->GetProgress(), 0);
  clock.Advance(5500ull * 1000000);
  EXPECT_EQ(cpu->GetProgress(), 50);
  clock.Advance(7000ull * 1000000);
  EXPECT_EQ(cpu->GetProgress(), 113);  // not limited to 100
}

TEST_F(CpuTest, SaveAndLoad) {
  times.PushLoads({2.0, 1.0, 3.0, 2.5, 1.5, 15.0, 14.0, 17.0, 15.5, 12.0});
  ASSERT_EQ(Run(), kDone);
  testing::MemoryCollection collection;
  ASSERT_TRUE(cpu->Save(&collection, nullptr));
  ASSERT_NE(collection.Find("CPU,65536,5000,5000"), nullptr);
  EXPECT_EQ(*collection.Find("CPU,65536,5000,5000")->text, "65536,5000,5000");
  auto good = collection.Find("CPU,65536,5000,5000")->data;
  collection.SetData("SHORT", std::vector<uint8_t>(39, 0));
  collection.SetData("LONG", std::vector<uint8_t>(41, 0));

  std::unique_ptr<I_Benchmark> loaded(NewCpuBenchmark({}));
  for (const char* key : {"SHORT", "LONG", "MISSING"}) {
    EXPECT_FALSE(loaded->Load(&collection, key)) << key;
    EXPECT_EQ(loaded->GetState(), kRunning);
  }
  ASSERT_TRUE(loaded->Load(&collection, "CPU,65536,5000,5000"));
  EXPECT_FALSE(loaded->Load(&collection, "SHORT"));
  EXPECT_EQ(loaded->GetState(), kDone);
  uint64_t value = 0;
  ASSERT_TRUE(loaded->GetResult(kMedian, 0, &value));
  EXPECT_EQ(value, 130u);
}

}  // namespace
}  // namespace vesk
