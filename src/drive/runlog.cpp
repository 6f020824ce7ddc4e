#include "drive/runlog.h"

#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <typeinfo>

#include "platform/codec.h"
#include "platform/textfile.h"

namespace vesk {
namespace {

constexpr std::size_t kLineBytes = 1024;

// The lock serialises each line against a close, so a line written while the log closes is either
// complete in the file or dropped. The flag lets LogPrint skip formatting while no log is open.
std::mutex logLock;
TextFile logFile;
std::atomic<bool> logOpen{false};
// The open log's name and whether its first write error was reported; under the lock.
char logName[kLineBytes + 1];
bool writeErrorReported = false;

// Formats "name: reason" into line (kLineBytes + 1 bytes) and answers its length, without a line end.
std::size_t FormatFileError(char* line, const char* name, int error) {
  const char* reason = strerrordesc_np(error);
  int length = reason ? std::snprintf(line, kLineBytes, "%s: %s", name, reason)
                      : std::snprintf(line, kLineBytes, "%s: error %d", name, error);
  return length < 0 ? 0 : std::min(std::size_t(length), kLineBytes - 1);
}

// One write call, so the line stays whole beside other output; allocates nothing.
void PrintFileError(const char* name, int error) {
  char line[kLineBytes + 1];
  std::size_t length = FormatFileError(line, name, error);
  line[length++] = '\n';
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, length);
}

}  // namespace

void OpenLog(const char* name) {
  int error = 0;
  {
    std::lock_guard<std::mutex> guard(logLock);
    // Opens are not counted: an action that finds a log open writes into it.
    if (logFile.IsOpen()) return;
    if (logFile.Open(name, TextFile::Mode::kTruncate)) {
      std::snprintf(logName, sizeof logName, "%s", name);
      writeErrorReported = false;
      logOpen.store(true, std::memory_order_release);
      return;
    }
    error = logFile.error();
  }
  PrintFileError(name, error);
}

void CloseLog() {
  std::lock_guard<std::mutex> guard(logLock);
  logOpen.store(false, std::memory_order_release);
  logFile.Close();
}

void LogPrint(const char* format, ...) {
  if (!logOpen.load(std::memory_order_acquire)) return;
  // One byte beyond the line's 1023 shows whether the cut falls inside a double-byte character;
  // one more holds the terminating zero.
  char line[kLineBytes + 1];
  va_list arguments;
  va_start(arguments, format);
  int formatted = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (formatted < 0) return;
  std::size_t length = std::size_t(formatted) < kLineBytes ? std::size_t(formatted) : kLineBytes;
  length = Cp936PrefixLength(std::string_view(line, length), kLineBytes - 1);
  line[length++] = '\n';
  int error = 0;
  {
    std::lock_guard<std::mutex> guard(logLock);
    if (!logFile.IsOpen() || logFile.Write(std::string_view(line, length)) || writeErrorReported) return;
    writeErrorReported = true;
    error = logFile.error();
    // The name is printed from the line buffer: the log may close as soon as the lock is free.
    std::memcpy(line, logName, sizeof line);
  }
  PrintFileError(line, error);
}

void LogException(const char* where, const std::exception& exception) {
  if (!logOpen.load(std::memory_order_acquire)) return;
  const char* mangled = typeid(exception).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  LogPrint("异常: %s %s %s", where, demangled ? demangled : mangled, exception.what());
  std::free(demangled);
}

void LogSehException(const char* where, int32_t code) {
  LogPrint("SEH 异常: %s %d", where, int(code));
}

void LogFileError(const char* name, int error) {
  PrintFileError(name, error);
  char line[kLineBytes + 1];
  FormatFileError(line, name, error);
  LogPrint("%s", line);
}

}  // namespace vesk
