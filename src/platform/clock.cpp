#include "platform/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/replaceable.h"

namespace vesk {
namespace {

uint64_t Nanoseconds(clockid_t id) {
  timespec now{};
  clock_gettime(id, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

class SystemClock final : public Clock {
 public:
  // CLOCK_MONOTONIC_RAW is not slewed by NTP, so a timed transfer measures the hardware's time.
  uint64_t Counter() override { return Nanoseconds(CLOCK_MONOTONIC_RAW); }
  uint64_t Frequency() override { return 1000000000u; }
  uint32_t TickMs() override { return uint32_t(Nanoseconds(CLOCK_MONOTONIC) / 1000000u); }
  void SleepMs(uint32_t milliseconds) override {
    // 1500 ms becomes 1 s and 500000000 ns, which keeps tv_nsec below a full second.
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time left back, so a signal does not restart the whole wait.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

SystemClock systemClock;
Replaceable<Clock> theClock{systemClock};

}  // namespace

Clock& TheClock() {
  return theClock.Current();
}

void SetClock(Clock* clock) {
  theClock.Install(clock);
}

}  // namespace vesk
