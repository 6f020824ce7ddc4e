/*
 * Wraps POSIX reads and writes in loops that carry on after partial transfers and interrupting
 * signals, so a caller sees either the full length or a definite shortfall.
 */
#include "results/fileio.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace vesk {

namespace {

// Subtracts instead of adding, so the test itself cannot wrap; offset + done in the loops below
// then stays within off_t.
bool FitsOffset(uint64_t offset, size_t length) {
  constexpr uint64_t kMaxOffset = uint64_t(std::numeric_limits<off_t>::max());
  return offset <= kMaxOffset && length <= kMaxOffset - offset;
}

}  // namespace

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t length) {
  if (!FitsOffset(offset, length)) return false;
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = pread(fd, bytes + done, length - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file and fails like an error; the buffer may be partly filled by then.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

size_t ReadFromCurrent(int fd, void* buffer, size_t length) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = read(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

bool WriteAt(int fd, uint64_t offset, const void* buffer, size_t length) {
  if (!FitsOffset(offset, length)) {
    // No system call has failed on this path, so errno is set by hand.
    errno = EFBIG;
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = pwrite(fd, bytes + done, length - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace vesk
