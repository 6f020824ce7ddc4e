/*
 * Maps anonymous pages and then tries to lock them, treating a refused lock as a lesser result and
 * not as a failure.
 */
#include "platform/lockedmemory.h"

#include <sys/mman.h>

#include <cerrno>

namespace vesk {

bool LockedMemory::Allocate(std::size_t size) {
  Free();
  error_ = 0;
  // A zero size answers false with error() at 0, after the old block is gone.
  if (size == 0) return false;
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) {
    error_ = errno;
    return false;
  }
  data_ = data;
  size_ = size;
  locked_ = mlock(data_, size_) == 0;
  if (!locked_) error_ = errno;
  return true;
}

void LockedMemory::Free() {
  if (!data_) return;
  if (locked_) munlock(data_, size_);
  munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  locked_ = false;
}

}  // namespace vesk
