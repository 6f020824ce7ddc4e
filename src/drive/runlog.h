#pragma once

#include <cstdint>
#include <exception>

namespace vesk {

// The run log: one diagnostic text file at a time, opened by name for a user action and closed at
// its end. Lines are CP936, each ends with CR LF. While no log is open, lines are dropped unformatted.
void OpenLog(const char* name);
void CloseLog();
void LogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "异常: %s %s %s" with the where-tag, the exception's class name and its message.
void LogException(const char* where, const std::exception& exception);
// "SEH 异常: %s %d" with the where-tag and the exception code as a signed decimal.
void LogSehException(const char* where, int32_t code);

}  // namespace vesk
