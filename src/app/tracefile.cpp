#include "app/tracefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vesk {

bool TraceFile::Create(const char* name) {
  Close();
  fd_ = open(name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

void TraceFile::Line(const char* text) {
  if (fd_ < 0) return;
  std::string line = std::string(text) + "\r\n";
  // A trace line that cannot be written is lost; start-up goes on.
  if (write(fd_, line.data(), line.size()) < 0) return;
}

void TraceFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace vesk
