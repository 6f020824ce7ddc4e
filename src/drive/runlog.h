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

// A file the program could not write (or create): "name: reason" (the errno's English text) goes to
// standard error, which reaches the terminal or the journal even when the working folder is full,
// and to the run log when one is open. The run log reports its own failures on standard error only,
// its first write error once per open.
void LogFileError(const char* name, int error);

}  // namespace vesk
