/*
 * Wraps a worker's body in RunCatching; a normal return leaves state as the body set it, and done
 * follows.
 */
#include "bench/threadframe.h"

#include "bench/benchmark.h"

namespace vesk {

void RunInThreadFrame(const ExceptionTags& tags, std::atomic<uint32_t>& state, std::atomic<uint32_t>& done,
                      void (*work)(void*), void* object) {
  if (RunCatching(tags, work, object) != BodyEnd::kReturned) state.store(kFailed, std::memory_order_release);
  done.store(1, std::memory_order_release);
}

}  // namespace vesk
