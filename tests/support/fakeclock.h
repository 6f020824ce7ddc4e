#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace vesk::testing {

// A clock that moves only when told: Advance, or a sleep, which advances it by the time slept.
// Frequency 1 GHz like the system clock unless set otherwise. Installed for its lifetime.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(uint64_t frequency = 1000000000u) : frequency_(frequency) { SetClock(this); }
  ~FakeClock() override { SetClock(nullptr); }

  uint64_t Counter() override { return counter_.load(); }
  uint64_t Frequency() override { return frequency_; }
  uint32_t TickMs() override { return uint32_t(counter_.load() * 1000 / frequency_); }
  void SleepMs(uint32_t milliseconds) override {
    sleeps_.fetch_add(1);
    Advance(uint64_t(milliseconds) * frequency_ / 1000);
  }

  void Advance(uint64_t ticks) { counter_.fetch_add(ticks); }
  void SetFrequency(uint64_t frequency) { frequency_ = frequency; }
  uint32_t Sleeps() const { return sleeps_.load(); }

 private:
  std::atomic<uint64_t> counter_{0};
  uint64_t frequency_;
  std::atomic<uint32_t> sleeps_{0};
};

}  // namespace vesk::testing
