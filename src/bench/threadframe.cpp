/*
 * Calls a worker's function and turns whatever it throws into a log line and a failed state, so
 * that the thread still reaches its last step.
 */
#include "bench/threadframe.h"

#include <exception>

#include "bench/benchmark.h"
#include "drive/runlog.h"
#include "platform/systemfault.h"

namespace vesk {

void RunInThreadFrame(const ThreadTags& tags, std::atomic<uint32_t>& state, std::atomic<uint32_t>& done,
                      void (*work)(void*), void* object) {
  try {
    work(object);
  } catch (const std::exception& exception) {
    LogException(tags.exception, exception);
    state.store(kFailed, std::memory_order_release);
  } catch (const SystemFault& fault) {
    LogSehException(tags.fault, fault.code);
    state.store(kFailed, std::memory_order_release);
  } catch (...) {
    LogSehException(tags.fault, kForeignExceptionCode);
    state.store(kFailed, std::memory_order_release);
  }
  // Stands after the handlers so that normal and failed runs both pass through it.
  done.store(1, std::memory_order_release);
}

}  // namespace vesk
