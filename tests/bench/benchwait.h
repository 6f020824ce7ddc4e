#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "bench/benchmark.h"

namespace vesk::testing {

// Polls a started benchmark until it reports a final state, as the test run does. The workers run
// on the fake clock, so this only waits for the threads themselves; the bound catches a hang.
inline uint32_t WaitForEnd(I_Benchmark* benchmark) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  uint32_t state;
  while ((state = benchmark->GetState()) == kRunning && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  return state;
}

}  // namespace vesk::testing
