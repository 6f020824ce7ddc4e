#include "platform/tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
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

std::atomic<uint64_t> fallbackCounter{0};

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

bool AllOf(std::string_view text, int (*kind)(int)) {
  if (text.empty()) return false;
  for (char c : text)
    if (!kind(static_cast<unsigned char>(c))) return false;
  return true;
}

// The process id in a name of CreateTemporaryBeside's pattern, 0 for any other name.
pid_t ProcessOfTemporary(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix))
    return 0;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  size_t dash = name.find('-');
  if (dash == std::string_view::npos) return 0;
  std::string_view pid = name.substr(0, dash);
  if (!AllOf(pid, isdigit) || !AllOf(name.substr(dash + 1), isxdigit) || pid.size() > 9) return 0;
  long value = 0;
  for (char c : pid) value = value * 10 + (c - '0');
  return value > 0 && value <= INT_MAX ? pid_t(value) : 0;
}

bool ProcessGone(pid_t pid) {
  return pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH);
}

}  // namespace

int CreateTemporaryBeside(const std::string& path, std::string* temporaryPath) {
  const std::string folder = FolderOf(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char random[17];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(RandomPart()));
    std::string name =
        folder + std::string(kPrefix) + std::to_string(getpid()) + "-" + random + std::string(kSuffix);
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temporaryPath = name;
      return fd;
    }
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
    close(listingFd);
    return;
  }
  while (dirent* entry = readdir(folder)) {
    pid_t pid = ProcessOfTemporary(entry->d_name);
    if (pid == 0 || !ProcessGone(pid)) continue;
    struct stat status {};
    if (fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) continue;
    unlinkat(folderFd, entry->d_name, 0);
  }
  closedir(folder);
}

}  // namespace vesk
