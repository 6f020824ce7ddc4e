/*
 * Creates uniquely named temporary files next to a target path and later sweeps away those whose
 * process has ended. The creator's process id is part of the name, which lets the sweep decide
 * from the name alone whether a file may still be in use. The builder and the parser of names must
 * therefore change together.
 */
#include "platform/tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vesk {

namespace {

constexpr int kAttempts = 100;
constexpr std::string_view kPrefix = ".vesk-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kRandomDigits = 16;

std::atomic<uint64_t> fallbackCounter{0};

// Keeps the slash: "out/a.bin" gives "out/", and "a.bin" gives an empty folder, so the temporary
// lands in the current directory.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

uint64_t RandomPart() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) == ssize_t(sizeof value)) return value;
  // Without the kernel's generator the name is at least never one this process made before.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (uint64_t(now.tv_nsec) << 20) ^ uint64_t(now.tv_sec) ^ (fallbackCounter++ << 44);
}

bool AllOf(std::string_view text, bool (*kind)(char)) {
  for (char c : text)
    if (!kind(c)) return false;
  return true;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLowerHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f');
}

// The process id in a name of exactly CreateTemporaryBeside's shape (".vesk-", the id in decimal
// without leading zeros, "-", kRandomDigits lower-case hex digits, ".tmp"); 0 for any other name.
pid_t ProcessOfTemporary(std::string_view name) {
  if (name.size() < kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
    return 0;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // The least that fits is one id digit, the dash and the 16 hex digits. For
  // ".vesk-42-0123456789abcdef.tmp" 19 characters remain here, and 19 - 16 - 1 = 2 of them are the
  // id.
  if (name.size() < kRandomDigits + 2) return 0;
  const std::string_view pid = name.substr(0, name.size() - kRandomDigits - 1);
  const std::string_view random = name.substr(pid.size());
  if (random[0] != '-' || !AllOf(random.substr(1), IsLowerHexDigit)) return 0;
  // Nine digits cannot overflow the sum below, and refusing a leading zero also keeps out id 0,
  // which kill would take as the caller's process group.
  if (pid.size() > 9 || pid[0] == '0' || !AllOf(pid, IsDigit)) return 0;
  long value = 0;
  for (char c : pid) value = value * 10 + (c - '0');
  return value <= INT_MAX ? pid_t(value) : 0;
}

bool ProcessGone(pid_t pid) {
  // Signal 0 only probes; a failure such as EPERM means the process exists. A file with this
  // process's own id counts as left over from an earlier holder of the id, so the sweep must run
  // before this process creates temporaries in the folder.
  return pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH);
}

}  // namespace

int CreateTemporaryBeside(const std::string& path, std::string* temporaryPath) {
  const std::string folder = FolderOf(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char random[kRandomDigits + 1];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(RandomPart()));
    std::string name =
        folder + std::string(kPrefix) + std::to_string(getpid()) + "-" + random + std::string(kSuffix);
    // O_EXCL makes the check for an existing name and the creation one step, so an existing file
    // is never opened.
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temporaryPath = name;
      return fd;
    }
    // Only a name collision is worth another random name; other errors would recur.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

void RemoveLeftoverTemporaries(int folderFd) {
  // The listing gets a descriptor of its own, so the caller's stays open and keeps its lock.
  int listingFd = dup(folderFd);
  if (listingFd < 0) return;
  DIR* folder = fdopendir(listingFd);
  if (!folder) {
    // A failed fdopendir leaves the descriptor with the caller; after success closedir closes it.
    close(listingFd);
    return;
  }
  while (dirent* entry = readdir(folder)) {
    pid_t pid = ProcessOfTemporary(entry->d_name);
    if (pid != 0 && ProcessGone(pid)) RemoveLeftoverFile(folderFd, entry->d_name);
  }
  closedir(folder);
}

bool RemoveLeftoverFile(int folderFd, const char* name) {
  struct stat status {};
  // The entry itself is examined, so a symbolic link is refused as not regular, whatever it points
  // to.
  if (fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) return false;
  return unlinkat(folderFd, name, 0) == 0;
}

}  // namespace vesk
