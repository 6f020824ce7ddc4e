#pragma once

#include <cstdint>

namespace vesk {

// The process-wide time source: the high-resolution counter that times every transfer, the
// millisecond tick and sleeping. Tests replace it with a fake through SetClock.
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic counter in ticks of Frequency() per second.
  virtual uint64_t Counter() = 0;
  virtual uint64_t Frequency() = 0;
  // Milliseconds since an arbitrary start, wrapping at 2^32.
  virtual uint32_t TickMs() = 0;
  virtual void SleepMs(uint32_t milliseconds) = 0;
};

// The clock in force: the system clock unless a test installed another one.
Clock& TheClock();

// Installs clock (not owned) as the process-wide clock; nullptr restores the system clock.
void SetClock(Clock* clock);

// Saturates a tick difference into the 32 bits that stored timings hold.
inline uint32_t SaturateU32(uint64_t value) {
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value);
}

}  // namespace vesk
