/*
 * Converts integers to and from byte arrays by shifting, so neither host byte order nor pointer
 * alignment matters; callers provide the full width.
 */
#pragma once

#include <cstdint>

namespace vesk {

// Stored records and descriptors are little-endian byte images on every platform.
inline uint16_t ReadLe16(const uint8_t* bytes) {
  return uint16_t(bytes[0] | bytes[1] << 8);
}

inline uint32_t ReadLe32(const uint8_t* bytes) {
  // Widening first keeps a top byte of 0x80 or more out of an int's sign bit.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline uint64_t ReadLe64(const uint8_t* bytes) {
  return uint64_t(ReadLe32(bytes)) | uint64_t(ReadLe32(bytes + 4)) << 32;
}

inline void WriteLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

inline void WriteLe64(uint8_t* bytes, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

}  // namespace vesk
