#pragma once

#include <chrono>
#include <thread>

namespace vesk::testing {

// Polls done (the work of another thread) until it answers true; false when limit passed first, so
// a hang fails instead of blocking the test.
template <typename Done>
bool WaitUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

}  // namespace vesk::testing
