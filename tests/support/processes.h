#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/folderlock.h"

namespace vesk::testing {

// Another process that holds a folder as a running copy of the program does, until destroyed.
class FolderHolder {
 public:
  explicit FolderHolder(const std::string& path) {
    int ready[2], release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      FolderLock lock;
      char held = lock.Take(path.c_str()) == FolderLock::Result::kHeld ? 1 : 0;
      [[maybe_unused]] ssize_t written = write(ready[1], &held, 1);
      // Returns once the parent closes its end.
      char byte;
      [[maybe_unused]] ssize_t got = read(release[0], &byte, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char held = 0;
    if (pid_ > 0 && read(ready[0], &held, 1) == 1) held_ = held == 1;
    close(ready[0]);
  }
  ~FolderHolder() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  FolderHolder(const FolderHolder&) = delete;
  FolderHolder& operator=(const FolderHolder&) = delete;

  // Whether the other process took the folder.
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// The id of a process that has ended and been reaped.
inline pid_t GoneProcessId() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace vesk::testing
