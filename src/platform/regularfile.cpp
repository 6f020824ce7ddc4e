#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {

int OpenRegularFile(const char* path, int flags, unsigned mode) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  int fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode_t(mode));
  if (fd < 0) return -1;
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) != 0)
    error = errno;
  else if (!S_ISREG(status.st_mode))
    error = EINVAL;
  if (error == 0) return fd;
  close(fd);
  errno = error;
  return -1;
}

}  // namespace vesk
