#pragma once

#include <memory>
#include <type_traits>

namespace vesk {

// The where-tags of the exception lines: the first for language exceptions, the second for faults
// of the kind the operating system raises (SystemFault) and anything else thrown.
struct ExceptionTags {
  const char* exception;
  const char* fault;
};

// How a body run inside the catch ladder ended.
enum class BodyEnd { kReturned, kException, kFault };

// The catch ladder of the worker threads and of the handlers that must not let an exception pass:
// runs body(object) and answers how it ended. A std::exception is written to the run log as an
// exception line under tags.exception; a SystemFault, with its code, and anything else thrown, with
// kForeignExceptionCode, as an SEH line under tags.fault. Each caller sets its own state from the
// answer.
BodyEnd RunCatching(const ExceptionTags& tags, void (*body)(void*), void* object);

// The same for a callable: RunCatching(tags, [&] { ... }).
template <typename Body>
BodyEnd RunCatching(const ExceptionTags& tags, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  void* object = const_cast<void*>(static_cast<const void*>(std::addressof(body)));
  return RunCatching(
      tags, [](void* callable) { (*static_cast<Callable*>(callable))(); }, object);
}

}  // namespace vesk
