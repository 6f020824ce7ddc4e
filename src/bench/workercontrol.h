#pragma once

#include <atomic>
#include <cstdint>

#include "bench/benchmark.h"
#include "platform/threadstart.h"

namespace vesk {

// What a benchmark shares with its worker thread. cancel is written by the user-interface thread;
// state and done by the worker, results before state and state before done, each with release
// order, so that a reader who acquires a final state or done sees everything written before it.
struct WorkerControl {
  std::atomic<uint32_t> cancel{0};
  std::atomic<uint32_t> done{0};
  std::atomic<uint32_t> state{kRunning};
  std::atomic<uint32_t> launched{0};  // set before the worker starts, so it is seen even by the worker
  // Progress in steps: the worker sets the total, then counts the steps it has done.
  std::atomic<uint32_t> totalSteps{0};
  std::atomic<uint32_t> stepsDone{0};
  WorkerThread worker;

  bool Cancelled() const { return cancel.load(std::memory_order_acquire) != 0; }
  uint32_t State() const { return state.load(std::memory_order_acquire); }
  bool Done() const { return done.load(std::memory_order_acquire) != 0; }
  // A started worker that has not finished its work: a second Start must not run beside it.
  bool Busy() const { return launched.load(std::memory_order_acquire) != 0 && !Done(); }

  // The end of the work: the final state, then done.
  void Finish(uint32_t finalState) {
    state.store(finalState, std::memory_order_release);
    done.store(1, std::memory_order_release);
  }
  void Step() { stepsDone.fetch_add(1, std::memory_order_release); }
  // The steps done of the total in percent, plus rounding (0 truncates, 0.5 rounds); 0 without a total.
  int32_t StepPercent(double rounding) const {
    const uint32_t total = totalSteps.load(std::memory_order_acquire);
    if (total == 0) return 0;
    return int32_t(double(stepsDone.load(std::memory_order_acquire)) * 100.0 / total + rounding);
  }
  // Starts the worker; a thread that cannot be started ends the test as failed rather than leaving
  // it running for ever.
  void Launch(int (*entry)(void*), void* object) {
    launched.store(1, std::memory_order_release);
    worker = StartThread(entry, object);
    if (!worker.Started()) Finish(kFailed);
  }
};

}  // namespace vesk
