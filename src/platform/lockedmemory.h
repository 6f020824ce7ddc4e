#pragma once

#include <cstddef>

namespace vesk {

// Page-aligned anonymous memory, locked into physical memory where the system allows it, so that a
// timed transfer or an event record never waits for paging.
class LockedMemory {
 public:
  LockedMemory() = default;
  ~LockedMemory() { Free(); }
  LockedMemory(const LockedMemory&) = delete;
  LockedMemory& operator=(const LockedMemory&) = delete;

  // Frees what is held and maps size bytes (zero-filled). False when the mapping failed; error()
  // then holds the errno. A mapping that cannot be locked is kept: Locked() is false and error()
  // holds the errno of the lock.
  bool Allocate(std::size_t size);
  void Free();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool Locked() const { return locked_; }
  int error() const { return error_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool locked_ = false;
  int error_ = 0;
};

}  // namespace vesk
