#include "drive/runlog.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

void OpenLog(const char* name) {
  std::lock_guard<std::mutex> guard(logLock);
  // Opens are not counted: an action that finds a log open writes into it.
  if (logFile.IsOpen()) return;
  if (logFile.Open(name, TextFile::Mode::kTruncate)) logOpen.store(true, std::memory_order_release);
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
  std::lock_guard<std::mutex> guard(logLock);
  if (logFile.IsOpen()) logFile.Write(std::string_view(line, length));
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

}  // namespace vesk
