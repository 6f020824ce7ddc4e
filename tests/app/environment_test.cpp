#include "app/environment.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/devices.h"

namespace vesk {
namespace {

TEST(EnlargeWorkingSet, RaisesBothLockedMemoryLimitsBySixteenMiB) {
  VESK_REQUIRE_ROOT();
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &before), 0);
  // Finite limits, so that the increase shows; the test process keeps what it set.
  rlimit finite{64 << 20, 128 << 20};
  ASSERT_EQ(setrlimit(RLIMIT_MEMLOCK, &finite), 0);
  EnlargeWorkingSet();
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &after), 0);
  EXPECT_EQ(after.rlim_cur, rlim_t(80) << 20);
  EXPECT_EQ(after.rlim_max, rlim_t(144) << 20);

  rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_MEMLOCK, &unlimited), 0);
  EnlargeWorkingSet();
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &after), 0);
  EXPECT_EQ(after.rlim_cur, RLIM_INFINITY);
  EXPECT_EQ(after.rlim_max, RLIM_INFINITY);
  setrlimit(RLIMIT_MEMLOCK, &before);
}

}  // namespace
}  // namespace vesk
