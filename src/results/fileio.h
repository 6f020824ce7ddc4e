#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// Reads length bytes at offset; false when fewer could be read.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t length);
// Reads length bytes from the current position; answers how many could be read.
size_t ReadFromCurrent(int fd, void* buffer, size_t length);
// Writes length bytes at offset; false unless all of them were written (errno says why).
bool WriteAt(int fd, uint64_t offset, const void* buffer, size_t length);

}  // namespace vesk
