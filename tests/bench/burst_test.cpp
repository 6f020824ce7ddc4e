#include <cstring>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "benchwait.h"
#include "logcapture.h"
#include "platform/littleendian.h"
#include "support/fakeclock.h"
#include "support/fakedrive.h"
#include "support/memorycollection.h"

namespace vesk {
namespace {

using testing::FakeDrive;

constexpr uint64_t kFrequency = 3579545;

// The timed transfer of each block size takes ticks[blockBytes]; every other transfer 10 ticks.
class BurstTest : public ::testing::Test {
 protected:
  BurstTest() : clock(kFrequency) { drive.AttachClock(&clock); }

  void TimeBlocks(std::map<uint32_t, uint64_t> ticks) {
    drive.SetLatency([ticks](const FakeDrive::Call& call) {
      // The drive counts in sectors and the map is keyed by bytes: 256 sectors of 512 bytes look
      // up 131072. The map is captured by value because the function is still called after
      // TimeBlocks has returned.
      auto found = ticks.find(call.count * 512);
      return found != ticks.end() ? found->second : 10;
    });
  }

  std::unique_ptr<I_Benchmark> RunBurst(uint32_t maxBlock = 0x20000, uint32_t minBlock = 0x8000,
                                        uint32_t samples = 32) {
    std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({maxBlock, minBlock, 125, 0x40000, 1, samples, 0}));
    burst->Start(&drive);
    testing::WaitForEnd(burst.get());
    return burst;
  }

  std::vector<uint8_t> SavedBlock(I_Benchmark* burst) {
    testing::MemoryCollection collection;
    EXPECT_TRUE(burst->Save(&collection, "VKCBURST"));
    return collection.Find("VKCBURST")->data;
  }

  testing::FakeClock clock;
  // The benchmarks are locals of the tests, so they are destroyed, and their workers joined,
  // before this drive and the clock go away.
  FakeDrive drive{1000000};
};

TEST_F(BurstTest, TestRunParametersGiveThreeBlockSizesAndTheBurstFigure) {
  TimeBlocks({{131072, 400}, {65536, 300}, {32768, 200}});
  auto burst = RunBurst();
  ASSERT_EQ(burst->GetState(), kDone);
  EXPECT_EQ(burst->GetResultCount(), 4u);
  EXPECT_EQ(burst->GetProgress(), 100);

  // Entry 1 is 131072 bytes in 400 ticks: 131072 * 3579545 / 400 = 1172945305, rounded down. Entry
  // 0, the burst figure, comes from the difference of two block sizes: 65536 - 32768 bytes in 300
  // - 200 ticks, which happens to be the same rate. Its deviation is 1 tick in 100, so it is
  // answered as a hundredth of the rate, 11729453.
  struct Expected {
    uint32_t index, kind;
    uint64_t value;
  } expected[] = {
      {0, kPosition, 32768},        {0, kMaximum, 1172945305}, {0, kMedian, 1172945305},
      {0, kStdDeviation, 11729453}, {1, kPosition, 131072},    {1, kAverage, 1172945305},
      {3, kPosition, 32768},        {3, kStdDeviation, 0},
  };
  for (const Expected& e : expected) {
    uint64_t value = 0;
    EXPECT_TRUE(burst->GetResult(e.kind, e.index, &value));
    EXPECT_EQ(value, e.value) << e.index << "/" << e.kind;
  }

  // One rising sweep from sector 128 to 63711 (512-byte sectors).
  auto calls = drive.Calls();
  // Three block sizes of 32 samples make 96 samples, and a sample is three transfers: one sector,
  // a pre-transfer of 512 sectors and the timed block. Together that is 96 * 513 + 32 * (256 + 128
  // + 64) = 63584 sectors, which from sector 128 on ends at 63712.
  ASSERT_EQ(calls.size(), 96u * 3);
  EXPECT_EQ(calls.front().sector, 128u);
  for (size_t i = 1; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].sector, calls[i - 1].sector + calls[i - 1].count);
  EXPECT_EQ(calls.back().sector + calls.back().count, 63712u);

  auto block = SavedBlock(burst.get());
  // The block holds 32 entries of 40 bytes. Within an entry the frequency is at 0, the block size
  // at 8, and the minimum, maximum, median and average ticks at 16, 20, 24 and 28, followed by the
  // deviation at 32.
  ASSERT_EQ(block.size(), 1280u);
  EXPECT_EQ(ReadLe64(block.data() + 0), kFrequency);
  EXPECT_EQ(ReadLe32(block.data() + 8), 32768u);
  EXPECT_EQ(ReadLe32(block.data() + 12), 512u);
  for (size_t at : {16, 20, 24, 28}) EXPECT_EQ(ReadLe32(block.data() + at), 100u);
  EXPECT_EQ(ReadLe32(block.data() + 32), 1u);
  EXPECT_EQ(ReadLe32(block.data() + 36), 0u);
  EXPECT_EQ(ReadLe32(block.data() + 40 + 8), 131072u);
  EXPECT_EQ(ReadLe32(block.data() + 40 + 16), 400u);
  EXPECT_EQ(ReadLe64(block.data() + 4 * 40), 0u);  // entry 4 was not measured
}

TEST_F(BurstTest, BurstFigurePairs) {
  struct Case {
    const char* name;
    uint32_t maxBlock;
    std::map<uint32_t, uint64_t> ticks;
    uint32_t blockBytes;
    uint32_t pairTicks;
  } cases[] = {
      {"a smaller block that was not faster counts half the larger one's time",
       0x20000,
       {{131072, 400}, {65536, 300}, {32768, 350}},
       32768,
       150},
      {"equal rates keep the pair of larger blocks",
       0x40000,
       {{262144, 900}, {131072, 500}, {65536, 300}, {32768, 200}},
       65536,
       200},
  };
  for (const Case& c : cases) {
    FakeDrive fresh{1000000};
    fresh.AttachClock(&clock);
    auto ticks = c.ticks;
    fresh.SetLatency([ticks](const FakeDrive::Call& call) {
      auto found = ticks.find(call.count * 512);
      return found != ticks.end() ? found->second : 10;
    });
    std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({c.maxBlock, 0x8000, 125, 0x40000, 1, 4, 0}));
    burst->Start(&fresh);
    ASSERT_EQ(testing::WaitForEnd(burst.get()), kDone) << c.name;
    auto block = SavedBlock(burst.get());
    EXPECT_EQ(ReadLe32(block.data() + 8), c.blockBytes) << c.name;
    EXPECT_EQ(ReadLe32(block.data() + 16), c.pairTicks) << c.name;
  }
}

TEST_F(BurstTest, FailureAndCancelAtTransferK) {
  struct Case {
    bool cancel;
    uint64_t transfer;
    uint32_t state;
    uint64_t transfers;  // made in all
  } cases[] = {
      {false, 0, kFailed, 1},      // the first one-sector read
      {false, 4, kFailed, 6},      // a pre-transfer: the sample ends, then the test
      {false, 98, kFailed, 99},    // the first sample of the second block size
      {true, 5, kCancelled, 6},    // inside the second sample
      {true, 95, kCancelled, 96},  // the last sample of the first block size
  };
  for (const Case& c : cases) {
    FakeDrive fresh{1000000};
    std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({0x20000, 0x8000, 125, 0x40000, 1, 32, 0}));
    if (c.cancel) {
      fresh.At(c.transfer, [&] { burst->Cancel(); });
    } else {
      fresh.FailTransfer(c.transfer);
    }
    burst->Start(&fresh);
    EXPECT_EQ(testing::WaitForEnd(burst.get()), c.state) << c.transfer;
    EXPECT_EQ(fresh.Transfers(), c.transfers) << c.transfer;
    EXPECT_EQ(burst->GetResultCount(), 0u);
    uint64_t value = 7;
    EXPECT_FALSE(burst->GetResult(kPosition, 1, &value));
    EXPECT_EQ(value, 7u);
  }
}

TEST_F(BurstTest, StoppedBlockSizeReducesOnlyTheSamplesTaken) {
  // Samples of 131072 bytes take 100, 200, 300 ... ticks; a cancel in the fifth sample keeps five.
  uint64_t next = 0;
  drive.SetLatency([&next](const FakeDrive::Call& call) { return call.count == 256 ? (next += 100) : 10; });
  std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({0x20000, 0x8000, 125, 0x40000, 1, 32, 0}));
  drive.At(13, [&] { burst->Cancel(); });
  burst->Start(&drive);
  ASSERT_EQ(testing::WaitForEnd(burst.get()), kCancelled);
  auto block = SavedBlock(burst.get());
  EXPECT_EQ(ReadLe32(block.data() + 40 + 16), 100u);  // min, not a slot never filled
  EXPECT_EQ(ReadLe32(block.data() + 40 + 20), 500u);  // max
  EXPECT_EQ(ReadLe32(block.data() + 40 + 24), 300u);  // median
  EXPECT_EQ(ReadLe32(block.data() + 40 + 28), 300u);  // average
}

TEST_F(BurstTest, ProgressCountsSamples) {
  int32_t atHalf = -1;
  std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({0x20000, 0x8000, 125, 0x40000, 1, 32, 0}));
  EXPECT_EQ(burst->GetProgress(), 0);
  drive.At(48 * 3, [&] { atHalf = burst->GetProgress(); });
  burst->Start(&drive);
  testing::WaitForEnd(burst.get());
  EXPECT_EQ(atHalf, 50);
}

TEST_F(BurstTest, ParametersWithoutWork) {
  struct Case {
    uint32_t maxBlock, minBlock, samples, state;
  } cases[] = {
      {0x8000, 0x20000, 32, kDone},  // no block size: nothing measured
      {0x20000, 0, 32, kBadParameters},
      {0x20000, 0x8000, 0, kBadParameters},
  };
  for (const Case& c : cases) {
    FakeDrive fresh{1000000};
    std::unique_ptr<I_Benchmark> burst(
        NewBurstBenchmark({c.maxBlock, c.minBlock, 125, 0x40000, 1, c.samples, 0}));
    burst->Start(&fresh);
    EXPECT_EQ(testing::WaitForEnd(burst.get()), c.state);
    EXPECT_EQ(burst->GetResultCount(), 0u);
    EXPECT_EQ(burst->GetProgress(), 0);
    EXPECT_EQ(fresh.Transfers(), 0u);
  }
}

TEST_F(BurstTest, StartRunsOnceAndNeverBesideItsWorker) {
  std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({0x20000, 0x8000, 125, 0x40000, 1, 32, 0}));
  drive.At(10, [&] { burst->Start(&drive); });
  burst->Start(&drive);
  ASSERT_EQ(testing::WaitForEnd(burst.get()), kDone);
  burst->Start(&drive);
  burst.reset();  // joins the worker
  EXPECT_EQ(drive.Transfers(), 96u * 3);
}

TEST_F(BurstTest, ZeroBytesPerSectorIsLoggedAsAFault) {
  testing::LogCapture log;
  drive.SetGeometry(1000000, 0);
  auto burst = RunBurst();
  EXPECT_EQ(burst->GetState(), kFailed);
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "SEH 异常: BurstThreadHelper -1073741676");
}

TEST_F(BurstTest, SaveKeysAndText) {
  std::unique_ptr<I_Benchmark> burst(NewBurstBenchmark({0x20000, 0x8000, 125, 0x40000, 1, 32, 0}));
  testing::MemoryCollection collection;
  EXPECT_TRUE(burst->Save(&collection, nullptr));
  EXPECT_TRUE(burst->Save(&collection, "VKCBURST"));
  ASSERT_NE(collection.Find("BURST,131072,32768,32"), nullptr);
  EXPECT_EQ(*collection.Find("BURST,131072,32768,32")->text, "131072,32768,32");
  EXPECT_EQ(*collection.Find("VKCBURST")->text, "131072,32768,32");
  EXPECT_EQ(collection.Find("VKCBURST")->data.size(), 1280u);
  collection.failKeys.insert("REFUSED");
  EXPECT_FALSE(burst->Save(&collection, "REFUSED"));  // Save answers what Put answers
}

TEST_F(BurstTest, LoadTakesOnlyWholeBlocksAndKeepsWhatItHeld) {
  TimeBlocks({{131072, 400}, {65536, 300}, {32768, 200}});
  auto measured = RunBurst();
  testing::MemoryCollection collection;
  ASSERT_TRUE(measured->Save(&collection, "VKCBURST"));
  auto good = collection.Find("VKCBURST")->data;
  collection.SetData("SHORT", std::vector<uint8_t>(good.begin(), good.end() - 1));
  collection.SetData("LONG", std::vector<uint8_t>(1281, 1));
  collection.SetText("TEXTONLY", "131072,32768,32");

  std::unique_ptr<I_Benchmark> loaded(NewBurstBenchmark({}));
  uint64_t value = 0;
  for (const char* key : {"SHORT", "LONG", "TEXTONLY", "MISSING"}) {
    EXPECT_FALSE(loaded->Load(&collection, key)) << key;
    EXPECT_EQ(loaded->GetState(), kRunning) << key;
    EXPECT_FALSE(loaded->GetResult(kPosition, 1, &value)) << key;
  }
  ASSERT_TRUE(loaded->Load(&collection, "VKCBURST"));
  EXPECT_EQ(loaded->GetState(), kDone);
  EXPECT_EQ(loaded->GetResultCount(), 4u);
  EXPECT_FALSE(loaded->Load(&collection, "SHORT"));  // a bad second load leaves the shown results alone
  ASSERT_TRUE(loaded->GetResult(kMaximum, 0, &value));
  EXPECT_EQ(value, 1172945305u);
  EXPECT_EQ(SavedBlock(loaded.get()), good);
}

TEST_F(BurstTest, GetResultAnswersRatesAbove32Bits) {
  // 131072 bytes in 10000 ticks at 1 GHz: 13,107,200,000 bytes per second; index 32 and kind 6 refused.
  std::vector<uint8_t> block(1280, 0);
  const uint8_t entry[] = {0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0,    0,    0x00, 0x00, 0x02, 0x00, 0x00, 0x02,
                           0,    0,    0x10, 0x27, 0, 0, 0x10, 0x27, 0,    0,    0x10, 0x27, 0,    0,
                           0x10, 0x27, 0,    0,    1, 0, 0,    0,    0,    0,    0,    0};
  std::memcpy(block.data() + 40, entry, sizeof entry);
  testing::MemoryCollection collection;
  collection.SetData("VKCBURST", block);
  std::unique_ptr<I_Benchmark> loaded(NewBurstBenchmark({}));
  ASSERT_TRUE(loaded->Load(&collection, "VKCBURST"));
  uint64_t value = 0;
  ASSERT_TRUE(loaded->GetResult(kMaximum, 1, &value));
  EXPECT_EQ(value, 13107200000u);
  EXPECT_FALSE(loaded->GetResult(kMaximum, 0, &value));  // entry 0 has no frequency
  EXPECT_FALSE(loaded->GetResult(kMaximum, 32, &value));
  EXPECT_FALSE(loaded->GetResult(6, 1, &value));
}

TEST_F(BurstTest, RatesOfACraftedFrequencySaturate) {
  // A stored entry with the largest frequency and one tick: 131072 * 2^64 bytes per second, beyond
  // what the answer holds.
  std::vector<uint8_t> block(1280, 0);
  uint8_t* entry = block.data() + 40;
  for (int i = 0; i < 8; ++i) entry[i] = 0xFF;
  const uint8_t fields[] = {0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0, 0, 1, 0, 0,    0,    1,    0,
                            0,    0,    1,    0,    0,    0,    1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(entry + 8, fields, sizeof fields);
  testing::MemoryCollection collection;
  collection.SetData("VKCBURST", block);
  std::unique_ptr<I_Benchmark> loaded(NewBurstBenchmark({}));
  ASSERT_TRUE(loaded->Load(&collection, "VKCBURST"));
  for (uint32_t kind : {kMaximum, kMinimum, kMedian, kAverage, kStdDeviation}) {
    uint64_t value = 0;
    ASSERT_TRUE(loaded->GetResult(kind, 1, &value)) << kind;
    EXPECT_EQ(value, UINT64_MAX) << kind;
  }
}

}  // namespace
}  // namespace vesk
