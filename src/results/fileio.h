#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// Little-endian 32-bit fields, byte by byte, independent of the host's order and alignment.
inline uint32_t LoadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline void StoreU32(uint8_t* bytes, uint32_t value) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
  bytes[2] = uint8_t(value >> 16);
  bytes[3] = uint8_t(value >> 24);
}

// Reads length bytes at offset; false when fewer could be read.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t length);
// Reads length bytes from the current position; answers how many could be read.
size_t ReadFromCurrent(int fd, void* buffer, size_t length);
// Writes length bytes at offset; false unless all of them were written (errno says why).
bool WriteAt(int fd, uint64_t offset, const void* buffer, size_t length);

}  // namespace vesk
