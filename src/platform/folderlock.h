#pragma once

namespace vesk {

// A folder held against a second copy of the program: an advisory lock (flock) on the folder's own
// descriptor, so no lock file is needed. The lock lasts while the object lives, or until the
// process ends; programs the process starts do not inherit it.
class FolderLock {
 public:
  enum class Result {
    kHeld,           // this process holds the folder
    kHeldElsewhere,  // another process holds it
    kUnavailable,    // the folder cannot be opened or locked: nothing is held
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the folder at path without waiting. Allocates nothing, so that a forked child may call it.
  Result Take(const char* path);
  // The held folder's descriptor, -1 while none is held.
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace vesk
