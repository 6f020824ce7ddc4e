/*
 * Keeps one descriptor and the last errno: Open sets both, Write converts line ends through a
 * stack buffer into WriteAll, and Close gives the descriptor up. Only Open clears the errno, so a
 * failure can still be read after Close.
 */
#include "platform/textfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regularfile.h"

namespace vesk {

bool TextFile::Open(const char* path, Mode mode) {
  Close();
  error_ = 0;
  fd_ = OpenRegularFile(path, O_WRONLY | O_CREAT | (mode == Mode::kAppend ? O_APPEND : O_TRUNC));
  if (fd_ < 0) error_ = errno;
  return fd_ >= 0;
}

bool TextFile::Write(std::string_view text) {
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  // Converted in pieces on the stack: a line written from a timed path allocates nothing.
  char buffer[2 * kWholeWriteBytes];
  std::size_t used = 0;
  for (char c : text) {
    // Room for two bytes is asked because a '\n' takes two, so a CR LF pair never straddles two
    // writes. 2048 line ends fill the 4096 bytes exactly and still leave in one piece.
    if (used + 2 > sizeof buffer) {
      if (!WriteAll(buffer, used)) return false;
      used = 0;
    }
    if (c == '\n') buffer[used++] = '\r';
    buffer[used++] = c;
  }
  return WriteAll(buffer, used);
}

bool TextFile::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    data += written;
    size -= std::size_t(written);
  }
  return true;
}

bool TextFile::Close() {
  if (fd_ < 0) return true;
  bool closed = close(fd_) == 0;
  if (!closed) error_ = errno;
  fd_ = -1;
  return closed;
}

}  // namespace vesk
