#pragma once

#include <string_view>

namespace vesk {

// One of the program's own text files (run logs, "event.log", "init.log", CSV exports). It is opened
// by the regular-file rule (platform/regularfile.h), so a planted link never redirects a write of a
// process running as root and a planted FIFO never blocks it. Every "\n" written goes out as CR LF,
// the line end of the system's text files.
class TextFile {
 public:
  enum class Mode { kTruncate, kAppend };

  TextFile() = default;
  ~TextFile() { Close(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates the file or opens it (emptied, or for appending). False when it cannot be opened or is
  // not a regular file; error() then holds the errno.
  bool Open(const char* path, Mode mode);
  bool IsOpen() const { return fd_ >= 0; }
  // Writes text with its line ends converted. A text of up to kWholeWriteBytes bytes goes out in
  // one write call, so lines of different threads never interleave within a line. False on a
  // write error (error() holds the errno) or when the file is not open.
  bool Write(std::string_view text);
  // False when the close reported an error (a late write error on some file systems).
  bool Close();
  int error() const { return error_; }

  static constexpr std::size_t kWholeWriteBytes = 2048;

 private:
  bool WriteAll(const char* data, std::size_t size);

  int fd_ = -1;
  int error_ = 0;
};

}  // namespace vesk
