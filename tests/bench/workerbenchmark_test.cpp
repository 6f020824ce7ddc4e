/*
 * Starts each kind of benchmark on a worker thread whose surroundings throw, then checks that the
 * failure ends in kFailed and in the log. The exception has to be caught on the worker itself,
 * since one that leaves a thread's function terminates the process. The tag at the start of the
 * logged line tells which benchmark's worker failed.
 */
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "benchwait.h"
#include "logcapture.h"
#include "support/fakedrive.h"
#include "support/scriptedcputimes.h"

namespace vesk {
namespace {

constexpr uint32_t MiB = 1024 * 1024;

// Each benchmark's worker runs inside the thread frame under its own tags: an exception thrown in its
// first step is logged under them and ends the test as failed.
TEST(WorkerBenchmarks, AnExceptionOnTheWorkerIsLoggedUnderItsTagsAndFailsTheTest) {
  struct Case {
    std::unique_ptr<I_Benchmark> (*make)();
    std::string linePrefix;
  } cases[] = {
      {[] {
         return NewBurstBenchmark({0x20000, 0x8000, 125, 0x40000, 1, 32, 0});
       },
       "异常: BurstThreadHeadler "},
      {[] {
         return NewCpuBenchmark({5000, 5000, 0x10000});
       },
       "异常: CpuThreadHeadler "},
      {[] {
         return NewDiskRwBenchmark({0, 1, 65536, 64, MiB, MiB, 0});
       },
       "异常: DiskRwThreadHeadler "},
      {[] {
         return NewRAccessBenchmark({512, 0});
       },
       "异常: RAccessThreadHeadler "},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    testing::ScriptedCpuTimes times;
    // Both the processor-time readings and the drive are set to throw, so one setup serves
    // benchmarks that depend on either.
    times.PushLoads({1.0});
    times.OnRead([](uint32_t) { throw std::runtime_error("worker"); });
    testing::FakeDrive drive;
    drive.At(0, [] { throw std::runtime_error("worker"); });
    std::unique_ptr<I_Benchmark> benchmark = c.make();
    benchmark->Start(&drive);
    EXPECT_EQ(testing::WaitForEnd(benchmark.get()), kFailed) << c.linePrefix;
    // The benchmark is destroyed before the log is read, so lines written during its teardown are
    // included.
    benchmark.reset();
    auto lines = log.Lines();
    // Other lines may be present, but exactly one must begin with this benchmark's prefix.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(c.linePrefix, 0) == 0; }),
              1)
        << c.linePrefix;
  }
}

}  // namespace
}  // namespace vesk
