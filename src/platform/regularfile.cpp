#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vesk {

namespace {

// Closes fd and answers -1 with error in errno, which close may not change.
int Refuse(int fd, int error) {
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

int OpenRegularFile(const char* path, int flags, mode_t mode) {
  const bool truncate = (flags & O_TRUNC) != 0;
  const bool writes = (flags & O_ACCMODE) != O_RDONLY || truncate;
  int fd = open(path, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0) return Refuse(fd, errno);
  if (S_ISDIR(status.st_mode)) return Refuse(fd, EISDIR);
  if (!S_ISREG(status.st_mode)) return Refuse(fd, ENXIO);
  if (writes && status.st_nlink > 1) return Refuse(fd, EMLINK);
  if (truncate && ftruncate(fd, 0) != 0) return Refuse(fd, errno);
  return fd;
}

bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string* contents) {
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return false;
  // Read until the end, or until one byte beyond the bound shows a file that is too large (also
  // one that grows while it is read).
  std::string text;
  char chunk[65536];
  while (text.size() <= maxBytes) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Refuse(fd, errno);
      return false;
    }
    if (got == 0) break;
    text.append(chunk, std::size_t(got));
  }
  close(fd);
  if (text.size() > maxBytes) {
    errno = EFBIG;
    return false;
  }
  *contents = std::move(text);
  return true;
}

}  // namespace vesk
