#include "platform/tempfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vesk {

namespace {

constexpr int kAttempts = 1000;

std::atomic<unsigned> nextNumber{0};

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int CreateTemporaryBeside(const std::string& path, std::string* temporaryPath) {
  const std::string folder = FolderOf(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name =
        folder + ".vesk-" + std::to_string(getpid()) + "-" + std::to_string(nextNumber++) + ".tmp";
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temporaryPath = name;
      return fd;
    }
    // A name left by an earlier process of the same id: take the next one.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace vesk
