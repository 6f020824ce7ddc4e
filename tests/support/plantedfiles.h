#pragma once

// What a user with write access to the program's folder can plant under one of its file names, and
// the means to show that the program neither blocks on it nor writes through it. A full folder is
// stood in for by a file size limit, which fails writes as a full disk does (EFBIG for ENOSPC).

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "support/filebytes.h"

namespace vesk::testing {

enum class Planted { kFifo, kDeviceLink, kFolder };

inline const char* Describe(Planted kind) {
  switch (kind) {
    case Planted::kFifo:
      return "FIFO";
    case Planted::kDeviceLink:
      return "link to a device";
    default:
      return "folder";
  }
}

inline constexpr Planted kPlantedKinds[] = {Planted::kFifo, Planted::kDeviceLink, Planted::kFolder};

// Plants kind at path. The device is one the test makes itself beside path (a null device: empty
// to read, discarding writes), so even a broken program writes to no device of the machine and
// fails the test instead of hanging it; making it needs root. False, with the reason, when the kind
// cannot be planted here.
inline bool Plant(Planted kind, const std::string& path, std::string* whyNot) {
  int made = 0;
  switch (kind) {
    case Planted::kFifo:
      made = mkfifo(path.c_str(), 0666);
      break;
    case Planted::kDeviceLink: {
      const std::string device = path + ".device";
      made = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3));
      if (made == 0) made = symlink(device.c_str(), path.c_str());
      break;
    }
    case Planted::kFolder:
      made = mkdir(path.c_str(), 0777);
      break;
  }
  if (made != 0) *whyNot = std::string(Describe(kind)) + " not made: " + std::strerror(errno);
  return made == 0;
}

// The kind of file at path itself, a link not followed (S_IFIFO, S_IFLNK, ...); 0 when missing.
inline mode_t KindAt(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

// A file outside the working folder that the user cannot write (read-only, and owned by nobody where
// the test runs as root), to plant hard links to under the program's names: the program must
// neither empty it nor add to it through such a second name. Its folder is made in /tmp, beside
// the working folders, since a hard link cannot cross file systems.
class OutsideFile {
 public:
  static constexpr const char* kContents = "not the program's\n";

  OutsideFile() {
    char pattern[] = "/tmp/vesk-outside-XXXXXX";
    if (mkdtemp(pattern)) folder_ = pattern;
    path_ = folder_ + "/protected";
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) return;
    made_ = write(fd, kContents, std::strlen(kContents)) == ssize_t(std::strlen(kContents));
    close(fd);
    if (geteuid() == 0) made_ = made_ && chown(path_.c_str(), 65534, 65534) == 0;
  }
  ~OutsideFile() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  OutsideFile(const OutsideFile&) = delete;
  OutsideFile& operator=(const OutsideFile&) = delete;

  // Plants a hard link to the file at name; false, with the reason, when it cannot be made.
  bool LinkAs(const std::string& name, std::string* whyNot) const {
    if (made_ && link(path_.c_str(), name.c_str()) == 0) return true;
    *whyNot = "hard link " + name + " not made: " + (made_ ? std::strerror(errno) : "no outside file");
    return false;
  }
  // Whether its bytes, and so its size, are those it was made with.
  bool Unchanged() const { return FileBytes(path_) == kContents; }

 private:
  std::string folder_;
  std::string path_;
  bool made_ = false;
};

// Runs call on a thread of its own; false when it did not return within a few seconds. A call
// held by a FIFO at path is then released (its other end opened, later closed), so a program that
// blocks fails the test instead of hanging it.
inline bool ReturnsWithoutBlocking(const std::function<void()>& call, const std::string& path) {
  auto running = std::async(std::launch::async, call);
  if (running.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    running.get();
    return true;
  }
  int otherEnd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  running.wait_for(std::chrono::seconds(1));
  if (otherEnd >= 0) close(otherEnd);  // a reader waiting for data now sees the end
  running.wait();
  return false;
}

// Writes beyond limit bytes fail with EFBIG for the scope's lifetime (SIGXFSZ ignored), as the
// writes of a full disk fail.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous_;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit previous_;
  sighandler_t previousHandler_;
};

// Everything written to standard error during the scope's lifetime, instead of the terminal. It
// goes into a pipe, which no file size limit stops; a writer finding more than the pipe holds
// (64 KiB) loses the rest instead of waiting.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    reader_ = ends[0];
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    saved_ = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
  }
  ~StandardErrorCapture() {
    Restore();
    if (reader_ >= 0) close(reader_);
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Ends the capture and answers what was written.
  std::string Text() {
    Restore();
    std::string text;
    char chunk[4096];
    for (ssize_t got; reader_ >= 0 && (got = read(reader_, chunk, sizeof chunk)) > 0;)
      text.append(chunk, size_t(got));
    return text;
  }

 private:
  // Once standard error is back, the pipe's last writer is gone and its reader sees the end.
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  int reader_ = -1;
  int saved_ = -1;
};

}  // namespace vesk::testing
