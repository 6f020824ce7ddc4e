/*
 * Checks how the aggregate line of /proc/stat becomes idle, kernel and user totals, first on fixed
 * texts and then on live readings.
 */
#include "platform/cputimes.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Idle is idle plus iowait, and kernel time includes it: 400 + 50 = 450 and 30 + 6 + 7 + 450 =
// 493. User is user, nice and steal; guest time is left out because the kernel has already counted
// it in user.
TEST(CpuTimes, AggregateLineMapsToIdleKernelAndUser) {
  struct Case {
    const char* text;
    bool ok;
    CpuTimes times;
  } cases[] = {
      // user nice system idle iowait irq softirq steal guest guest_nice
      {"cpu  100 20 30 400 50 6 7 8 9 10\ncpu0 1 2 3 4 5 6 7 8 9 10\n",
       true,
       {450, 30 + 6 + 7 + 450, 100 + 20 + 8}},
      {"cpu  1 2 3 4\n", true, {4, 3 + 4, 1 + 2}},  // older kernels: fewer fields
      {"cpu0 1 2 3 4 5 6 7 8\n", false, {}},
      {"cpu  1 2 x\n", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    CpuTimes times;
    ASSERT_EQ(ParseProcStatCpuLine(c.text, &times), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(times.idle, c.times.idle) << c.text;
    EXPECT_EQ(times.kernel, c.times.kernel) << c.text;
    EXPECT_EQ(times.user, c.times.user) << c.text;
  }
}

TEST(CpuTimes, ProcStatReadsAndMoves) {
  CpuTimes first, second;
  ASSERT_TRUE(TheCpuTimes().Read(&first));
  ASSERT_TRUE(TheCpuTimes().Read(&second));
  // Two readings this close may fall into the same clock tick, so equal totals must pass.
  EXPECT_GE(second.kernel + second.user, first.kernel + first.user);
  EXPECT_GE(first.kernel, first.idle);
}

}  // namespace
}  // namespace vesk
