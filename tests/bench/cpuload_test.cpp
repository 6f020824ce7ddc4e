/*
 * Runs SampleCpuLoad on a fake clock and scripted CPU times, so the expected loads are exact.
 * Below 50 ms it answers 0 without reading or sleeping. Otherwise the load comes from the
 * difference between two snapshots, and a snapshot that cannot be read gives no answer rather than
 * 0.
 */
#include "bench/cpuload.h"

#include <gtest/gtest.h>

#include "support/fakeclock.h"
#include "support/scriptedcputimes.h"

namespace vesk {
namespace {

TEST(SampleCpuLoad, ShortSamplesAnswerAtOnce) {
  testing::FakeClock clock;
  testing::ScriptedCpuTimes times;
  EXPECT_EQ(SampleCpuLoad(49), 0.0L);
  EXPECT_EQ(times.Reads(), 0u);
  EXPECT_EQ(clock.Sleeps(), 0u);
  times.PushLoads({25.0});
  EXPECT_EQ(SampleCpuLoad(50), 25.0L);
  EXPECT_EQ(clock.Counter(), 50000000u);  // slept 50 ms
}

TEST(SampleCpuLoad, BusyShareStaysWithinTheTotal) {
  // Snapshots list idle, kernel and user time, and kernel time includes idle: {900, 1000, 0} is
  // 1000 in all, 100 of it busy, so 10 percent.
  struct Case {
    const char* name;
    CpuTimes before, after;
    long double load;
  } cases[] = {
      {"a tenth busy", {0, 0, 0}, {900, 1000, 0}, 10.0L},
      {"user time counts as busy", {0, 0, 0}, {500, 500, 500}, 50.0L},
      {"idle beyond the kernel time", {0, 0, 0}, {2000, 1000, 500}, 0.0L},
      {"idle counter stepping back", {1000, 0, 0}, {0, 1000, 0}, 100.0L},
      {"counters stepping back", {0, 1000, 0}, {500, 800, 0}, 0.0L},
  };
  for (const Case& c : cases) {
    testing::FakeClock clock;
    testing::ScriptedCpuTimes times;
    times.PushSnapshots({c.before, c.after});
    auto load = SampleCpuLoad(1000);
    ASSERT_TRUE(load) << c.name;
    EXPECT_EQ(*load, c.load) << c.name;
  }
}

TEST(SampleCpuLoad, UnreadableTimesAnswerNothing) {
  testing::FakeClock clock;
  testing::ScriptedCpuTimes times;
  EXPECT_FALSE(SampleCpuLoad(1000));
  times.PushSnapshots({{0, 0, 0}});
  EXPECT_FALSE(SampleCpuLoad(1000));  // the second snapshot fails
}

}  // namespace
}  // namespace vesk
