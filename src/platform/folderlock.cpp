/*
 * Takes an exclusive flock on a folder without waiting and keeps it by holding the descriptor
 * open.
 */
#include "platform/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

FolderLock::Result FolderLock::Take(const char* path) {
  // An earlier lock goes first, so a failed Take leaves none held.
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Result::kUnavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read before close, which may change errno.
    const bool elsewhere = errno == EWOULDBLOCK;
    close(fd);
    return elsewhere ? Result::kHeldElsewhere : Result::kUnavailable;
  }
  fd_ = fd;
  return Result::kHeld;
}

}  // namespace vesk
