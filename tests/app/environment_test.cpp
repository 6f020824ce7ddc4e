#include "app/environment.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr rlim_t kMiB = 1 << 20;

// Raising a hard limit needs CAP_SYS_RESOURCE, which containers often withhold: then nothing may
// change at all, never the soft limit alone.
TEST(EnlargeWorkingSet, RaisesBothLockedMemoryLimitsBySixteenMiBOrNeither) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2 * kMiB)
    GTEST_SKIP() << "locked-memory limit too small";
  // Lowering is always allowed (this test process keeps it).
  rlimit lowered{kMiB, limit.rlim_max == RLIM_INFINITY ? 64 * kMiB : limit.rlim_max - kMiB};
  ASSERT_EQ(setrlimit(RLIMIT_MEMLOCK, &lowered), 0);
  EnlargeWorkingSet();
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &after), 0);
  if (after.rlim_max == lowered.rlim_max) {
    EXPECT_EQ(after.rlim_cur, lowered.rlim_cur);
  } else {
    EXPECT_EQ(after.rlim_cur, lowered.rlim_cur + 16 * kMiB);
    EXPECT_EQ(after.rlim_max, lowered.rlim_max + 16 * kMiB);
  }
}

}  // namespace
}  // namespace vesk
