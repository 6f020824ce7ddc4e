/*
 * Turns what a body throws into a run-log line and a BodyEnd value.
 */
#include "drive/catchladder.h"

#include <exception>

#include "drive/runlog.h"
#include "platform/systemfault.h"

namespace vesk {

BodyEnd RunCatching(const ExceptionTags& tags, void (*body)(void*), void* object) {
  try {
    body(object);
    return BodyEnd::kReturned;
  } catch (const std::exception& exception) {
    LogException(tags.exception, exception);
    return BodyEnd::kException;
  } catch (const SystemFault& fault) {
    LogSehException(tags.fault, fault.code);
  } catch (...) {
    LogSehException(tags.fault, kForeignExceptionCode);
  }
  // Reached from the SystemFault and catch-all handlers; the std::exception handler has already
  // returned kException.
  return BodyEnd::kFault;
}

}  // namespace vesk
