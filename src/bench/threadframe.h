#pragma once

#include <atomic>
#include <cstdint>

#include "drive/catchladder.h"

namespace vesk {

// Runs work(object) on the calling worker thread inside the catch ladder. An exception is logged with
// its tag and sets state to Failed; either way done becomes 1 last, so that a reader who sees done
// sees every other write.
void RunInThreadFrame(const ExceptionTags& tags, std::atomic<uint32_t>& state, std::atomic<uint32_t>& done,
                      void (*work)(void*), void* object);

// The same for a member function: RunInThreadFrame<&Class::Run>(tags, state, done, object).
template <auto Member, typename Class>
void RunMemberInThreadFrame(const ExceptionTags& tags, std::atomic<uint32_t>& state,
                            std::atomic<uint32_t>& done, Class* object) {
  RunInThreadFrame(
      tags, state, done, [](void* self) { (static_cast<Class*>(self)->*Member)(); }, object);
}

}  // namespace vesk
