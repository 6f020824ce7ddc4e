#include "perf/fioreplay.h"

#include <memory>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "drive/eventlog.h"
#include "support/fakeclock.h"
#include "support/fakedrive.h"
#include "support/workdir.h"

namespace vesk::perf {
namespace {

using testing::FakeDrive;

// Polls until the state is no longer kRunning and returns that last state, so callers can tell
// kDone from another ending. The benchmark and the drive must both outlive the call.
uint32_t RunToEnd(I_Benchmark* benchmark, FakeDrive* drive) {
  benchmark->Start(drive);
  uint32_t state;
  while ((state = benchmark->GetState()) == kRunning) {
  }
  return state;
}

// What the fake drive was asked to read, from its first call on.
std::vector<Read> ReadsOf(FakeDrive& drive, size_t first = 0) {
  std::vector<Read> reads;
  const auto calls = drive.Calls();
  // Starting at a later call lets a test leave out reads that are not timed. A call that is not a
  // read fails the test here but is still added to the list.
  for (size_t i = first; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].op, FakeDrive::Op::kRead);
    reads.push_back(
        {calls[i].sector * drive.GetBytesPerSector(), calls[i].count * drive.GetBytesPerSector()});
  }
  return reads;
}

TEST(FioReplay, ZoneReadsAreTheSequentialTestsTransfers) {
  struct Case {
    const char* name;
    uint32_t sampled;
    uint32_t maxZones;
    ZoneSizes sizes;
    uint64_t sectors;
  };
  const Case cases[] = {
      {"sampled, untimed halves", 1, 4, {65536, 262144, 262144}, 2097152},
      {"contiguous, all timed", 0, 0, {65536, 0, 1048576}, 16 * 2048 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeClock clock;
    FakeDrive drive(c.sectors);
    drive.AttachClock(&clock);
    drive.SetLatency(100000);
    std::unique_ptr<I_Benchmark> read(NewDiskRwBenchmark(
        {0, c.sampled, c.sizes.blockBytes, c.maxZones, c.sizes.preBytes, c.sizes.measuredBytes, 0}));
    ASSERT_EQ(RunToEnd(read.get(), &drive), kDone);
    std::vector<uint64_t> starts;
    for (uint32_t i = 0; i < read->GetResultCount(); ++i) {
      uint64_t start = 0;
      read->GetResult(kPosition, i, &start);
      starts.push_back(start);
    }
    ASSERT_GE(starts.size(), 4u);

    const std::vector<Read> done = ReadsOf(drive);
    EXPECT_EQ(ZoneReads(starts, c.sizes, false), done);
    // The timed part of each zone: its reads after the untimed ones.
    const size_t perZone = (c.sizes.preBytes + c.sizes.measuredBytes) / c.sizes.blockBytes;
    const size_t untimed = c.sizes.preBytes / c.sizes.blockBytes;
    std::vector<Read> timed;
    for (size_t i = 0; i < done.size(); ++i)
      if (i % perZone >= untimed) timed.push_back(done[i]);
    EXPECT_EQ(ZoneReads(starts, c.sizes, true), timed);
  }
}

TEST(FioReplay, AccessReadsAreTheRandomTestsTimedReads) {
  testing::FakeClock clock;
  FakeDrive drive(1953525168 / 8, 4096);
  drive.AttachClock(&clock);
  drive.SetLatency(1000);
  std::unique_ptr<I_Benchmark> access(NewRAccessBenchmark({64, 0}));
  ASSERT_EQ(RunToEnd(access.get(), &drive), kDone);
  // The first read, of sector 0, is not timed.
  EXPECT_EQ(AccessReads(drive.GetSectorCount(), 4096, 64), ReadsOf(drive, 1));
}

TEST(FioReplay, IologOfAFakeRunReadsItsSectorsInOrder) {
  testing::FakeClock clock;
  FakeDrive drive(78165360);
  drive.AttachClock(&clock);
  std::unique_ptr<I_Benchmark> access(NewRAccessBenchmark({2, 0}));
  ASSERT_EQ(RunToEnd(access.get(), &drive), kDone);
  // The generator's first positions on this drive are sectors 3,634,376 and 50,097,826.
  const std::string expected =
      "fio version 2 iolog\n"
      "/dev/loop9 add\n"
      "/dev/loop9 open\n"
      "/dev/loop9 read 1860800512 512\n"
      "/dev/loop9 read 25650086912 512\n"
      "/dev/loop9 close\n";
  EXPECT_EQ(FioIolog("/dev/loop9", ReadsOf(drive, 1)), expected);
  EXPECT_EQ(FioIolog("/dev/loop9", AccessReads(78165360, 512, 2)), expected);
}

TEST(FioReplay, EventFileReadsListTheReadsTheLogHolds) {
  testing::WorkingDirectory folder;
  // Sector 2^33 does not fit in 32 bits, and its byte offset is 2^42, so a narrowed number
  // anywhere between the log and the list would show.
  const uint64_t far = uint64_t(1) << 33;
  auto written = [&](uint32_t capacity) {
    std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(capacity));
    log->AddNote("开始 -");
    log->AddIoEvent(0, kEventRead, 128, 10, 1, 2, 0);
    // The flush and the write lie between reads and must not turn up in the list, nor may they end
    // it early.
    log->AddIoEvent(0, kEventFlush, 0, 0, 2, 3, 0);
    log->AddIoEvent(0, kEventWrite, 8, 20, 3, 4, 0);
    log->AddIoEvent(0, kEventRead, 1, far, 4, 5, 1);
    log->AddIoEvent(0, kEventRead, 1, 30, 5, 6, 0);
    // The comma in the header line must not make the reader take that line for a row of the table.
    log->WriteToFile("event.log", 0, "header, with a comma", 512);
    return EventFileReads(testing::WorkingDirectory::Read("event.log"), 512);
  };
  const std::vector<Read> all = {{10 * 512, 65536}, {far * 512, 512}, {30 * 512, 512}};
  EXPECT_EQ(written(16), all);
  // Full after the note and two transfers: "** 日志已被截断!" above the table.
  EXPECT_EQ(written(3), std::vector<Read>(all.begin(), all.begin() + 1));
  // Text without a table gives no list at all, which callers can tell from a log that has a table
  // but no reads.
  EXPECT_EQ(EventFileReads("no table here\n", 512), std::nullopt);
}

}  // namespace
}  // namespace vesk::perf
