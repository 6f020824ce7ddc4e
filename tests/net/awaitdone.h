#pragma once

#include <chrono>
#include <thread>

namespace vesk::testing {

// Polls a worker's IsDone for at most limitMs; true when it finished.
template <typename Worker>
bool AwaitDone(Worker& worker, int limitMs = 20000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!worker.IsDone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vesk::testing
