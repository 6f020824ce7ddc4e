#include <memory>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "bench/positiongenerator.h"
#include "benchwait.h"
#include "platform/littleendian.h"
#include "support/fakeclock.h"
#include "support/fakedrive.h"
#include "support/memorycollection.h"

namespace vesk {
namespace {

using testing::FakeDrive;

constexpr uint64_t kSectors40GB = 78165360;

class RAccessTest : public ::testing::Test {
 protected:
  RAccessTest() : clock(3579545) {
    drive.AttachClock(&clock);
    drive.SetLatency(71591);  // 20.00 ms at 3,579,545 counts per second
  }

  uint32_t Run(uint32_t samples = 512, uint32_t sequential = 0) {
    access = NewRAccessBenchmark({samples, sequential});
    access->Start(&drive);
    return testing::WaitForEnd(access.get());
  }

  // Leaves out only the untimed read of the first run; a later run's untimed read stays in the
  // list.
  std::vector<uint64_t> TimedSectors() const {
    std::vector<uint64_t> sectors;
    auto calls = drive.Calls();
    for (size_t i = 1; i < calls.size(); ++i) sectors.push_back(calls[i].sector);
    return sectors;
  }

  testing::FakeClock clock;
  FakeDrive drive{kSectors40GB};
  std::unique_ptr<I_Benchmark> access;
};

TEST_F(RAccessTest, RandomRunReadsTheGeneratorsSectors) {
  ASSERT_EQ(Run(), kDone);
  auto calls = drive.Calls();
  ASSERT_EQ(calls.size(), 513u);
  EXPECT_EQ(calls[0].sector, 0u);  // untimed
  PositionGenerator generator;
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].sector, RandomPosition(kSectors40GB, generator.Draw()));
    EXPECT_EQ(calls[i].count, 1u);
  }
  EXPECT_EQ(calls[1].sector, 3634376u);
  EXPECT_EQ(access->GetResultCount(), 1u);
  EXPECT_EQ(access->GetProgress(), 100);
  // Times are answered in hundredths of a millisecond: 71,591 ticks at 3,579,545 per second are
  // 20.00 ms, so 2000.
  for (uint32_t kind : {kMaximum, kMinimum, kAverage, kMedian}) {
    uint64_t value = 0;
    ASSERT_TRUE(access->GetResult(kind, 0, &value));
    EXPECT_EQ(value, 2000u) << kind;
  }
  uint64_t value = 0;
  ASSERT_TRUE(access->GetResult(kStdDeviation, 0, &value));
  EXPECT_EQ(value, 0u);
}

TEST_F(RAccessTest, SecondStartReadsTheSamePositions) {
  ASSERT_EQ(Run(), kDone);
  auto first = TimedSectors();
  access->Start(&drive);
  ASSERT_EQ(testing::WaitForEnd(access.get()), kDone);
  auto both = TimedSectors();
  // The list holds 512 timed reads, the second run's untimed read and 512 more, 1025 in all. The
  // second run's samples therefore begin at first.size() + 1, and match only if Start goes back to
  // the same seed.
  ASSERT_EQ(both.size(), 2 * first.size() + 1);
  EXPECT_EQ(std::vector<uint64_t>(both.begin() + first.size() + 1, both.end()), first);
}

TEST_F(RAccessTest, StartIsRefusedWhileTheWorkerRuns) {
  access = NewRAccessBenchmark({512, 0});
  drive.At(100, [this] { access->Start(&drive); });
  access->Start(&drive);
  ASSERT_EQ(testing::WaitForEnd(access.get()), kDone);
  access.reset();
  EXPECT_EQ(drive.Transfers(), 513u);
}

TEST_F(RAccessTest, SequentialModeReadsSectorsOneToSamples) {
  ASSERT_EQ(Run(512, 1), kDone);
  auto sectors = TimedSectors();
  ASSERT_EQ(sectors.size(), 512u);
  for (uint64_t i = 0; i < 512; ++i) EXPECT_EQ(sectors[i], i + 1);
}

TEST_F(RAccessTest, PositionsBeyond32BitsAndWithinSmallDrives) {
  drive.SetGeometry(uint64_t(1) << 36, 512);
  ASSERT_EQ(Run(), kDone);
  uint64_t highest = 0;
  for (uint64_t s : TimedSectors()) highest = std::max(highest, s);
  // Some sector above 2^32 must be read; positions cut to 32 bits could not get there.
  EXPECT_GT(highest, uint64_t(1) << 32);

  // On a drive of 10 sectors every read stays on the drive.
  drive.SetGeometry(10, 512);
  ASSERT_EQ(Run(), kDone);
}

TEST_F(RAccessTest, RefusalsFailuresAndCancel) {
  struct Case {
    const char* name;
    uint64_t sectors;
    uint32_t bytesPerSector;
    uint32_t samples;
    int64_t failAt, cancelAt;
    uint32_t state;
    uint64_t transfers;
  } cases[] = {
      {"no sectors", 0, 512, 512, -1, -1, kNoMedia, 0},
      {"no sector size", 1000, 0, 512, -1, -1, kNoMedia, 0},
      {"no samples", 1000, 512, 0, -1, -1, kBadParameters, 0},
      {"first read fails", 1000000, 512, 512, 0, -1, kFailed, 1},
      {"timed read fails", 1000000, 512, 512, 50, -1, kFailed, 51},
      {"cancel after 100 samples", 1000000, 512, 512, -1, 101, kCancelled, 102},
  };
  for (const Case& c : cases) {
    FakeDrive fresh{c.sectors, c.bytesPerSector};
    std::unique_ptr<I_Benchmark> access(NewRAccessBenchmark({c.samples, 0}));
    if (c.failAt >= 0) fresh.FailTransfer(uint64_t(c.failAt));
    int32_t progress = -1;
    if (c.cancelAt >= 0) {
      fresh.At(uint64_t(c.cancelAt), [&] {
        progress = access->GetProgress();
        access->Cancel();
      });
    }
    access->Start(&fresh);
    EXPECT_EQ(testing::WaitForEnd(access.get()), c.state) << c.name;
    access.reset();
    EXPECT_EQ(fresh.Transfers(), c.transfers) << c.name;
    if (c.cancelAt >= 0) {
      EXPECT_EQ(progress, 19) << c.name;
    }
  }
}

TEST_F(RAccessTest, StoppedRunAnswersNoResults) {
  drive.FailTransfer(10);
  ASSERT_EQ(Run(), kFailed);
  EXPECT_EQ(access->GetResultCount(), 0u);
  // A stopped run gives no partial statistics, and a refused query leaves the caller's value
  // alone.
  uint64_t value = 5;
  EXPECT_FALSE(access->GetResult(kMedian, 0, &value));
  EXPECT_EQ(value, 5u);
}

TEST_F(RAccessTest, ReadsLongerThanTheTickFieldsHoldSaturateTheAverageToo) {
  // The saved tick fields are 32 bits wide and hold at most 4,294,967,295, so 5,000,000,000 ticks
  // are stored as that limit. The average has to be limited as well, or it would come out above
  // the minimum and maximum of equal reads.
  drive.SetLatency(5000000000u);  // beyond 2^32 ticks a read
  ASSERT_EQ(Run(4), kDone);
  testing::MemoryCollection collection;
  ASSERT_TRUE(access->Save(&collection, "VKCACCESS"));
  auto block = collection.Find("VKCACCESS")->data;
  for (size_t at : {8, 12, 16, 20}) EXPECT_EQ(ReadLe32(block.data() + at), 0xFFFFFFFFu) << at;
  uint64_t minimum = 0, average = 0;
  ASSERT_TRUE(access->GetResult(kMinimum, 0, &minimum));
  ASSERT_TRUE(access->GetResult(kAverage, 0, &average));
  EXPECT_EQ(average, minimum);
}

TEST_F(RAccessTest, SaveAndLoad) {
  ASSERT_EQ(Run(), kDone);
  testing::MemoryCollection collection;
  ASSERT_TRUE(access->Save(&collection, nullptr));
  ASSERT_NE(collection.Find("RACCESS,512"), nullptr);
  EXPECT_EQ(*collection.Find("RACCESS,512")->text, "512");
  auto block = collection.Find("RACCESS,512")->data;
  ASSERT_EQ(block.size(), 32u);
  EXPECT_EQ(ReadLe64(block.data() + 0), 3579545u);
  for (size_t at : {8, 12, 16, 20}) EXPECT_EQ(ReadLe32(block.data() + at), 71591u) << at;
  EXPECT_EQ(ReadLe32(block.data() + 24), 0u);
  EXPECT_EQ(ReadLe32(block.data() + 28), 0u);

  collection.SetData("EMPTY", {});
  collection.SetData("SHORT", std::vector<uint8_t>(31, 0));
  collection.SetData("LONG", std::vector<uint8_t>(33, 0));
  std::unique_ptr<I_Benchmark> loaded(NewRAccessBenchmark({}));
  for (const char* key : {"EMPTY", "SHORT", "LONG", "MISSING"}) {
    EXPECT_FALSE(loaded->Load(&collection, key)) << key;
    EXPECT_EQ(loaded->GetState(), kRunning) << key;
  }
  ASSERT_TRUE(loaded->Load(&collection, "RACCESS,512"));
  EXPECT_FALSE(loaded->Load(&collection, "SHORT"));
  EXPECT_EQ(loaded->GetState(), kDone);
  EXPECT_EQ(loaded->GetResultCount(), 1u);
  uint64_t value = 9;
  ASSERT_TRUE(loaded->GetResult(kMaximum, 0, &value));
  EXPECT_EQ(value, 2000u);
  value = 9;
  EXPECT_FALSE(loaded->GetResult(kMaximum, 1, &value));
  EXPECT_FALSE(loaded->GetResult(kPosition, 0, &value));
  EXPECT_FALSE(loaded->GetResult(6, 0, &value));
  EXPECT_EQ(value, 9u);
}

}  // namespace
}  // namespace vesk
