#include "bench/cpuload.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/cputimes.h"

namespace vesk {

std::optional<long double> SampleCpuLoad(uint32_t ms) {
  if (ms < 50) return 0.0L;
  CpuTimes before, after;
  if (!TheCpuTimes().Read(&before)) return std::nullopt;
  TheClock().SleepMs(ms);
  if (!TheCpuTimes().Read(&after)) return std::nullopt;
  // Signed: counters that step back (a processor taken offline) must not wrap into a huge load.
  const int64_t idle = int64_t(after.idle - before.idle);
  const int64_t kernel = int64_t(after.kernel - before.kernel);
  const int64_t user = int64_t(after.user - before.user);
  int64_t total = kernel + user;
  if (total <= 0) total = int64_t(uint32_t(ms * 100000000u));
  if (total <= 0) return 0.0L;
  const int64_t busy = std::clamp<int64_t>(kernel - idle + user, 0, total);
  return (long double)busy * 100 / (long double)total;
}

}  // namespace vesk
