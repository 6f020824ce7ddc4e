/*
 * Converts integers to and from little-endian bytes by shifting, so the host's byte order and the
 * alignment of the pointer do not matter. The writer appends to a growing vector and the reader
 * walks a raw pointer, and both must go through the same fields in the same order and widths,
 * since nothing in the bytes marks a field.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

// Stored records and descriptors are little-endian byte images on every platform.
inline uint16_t ReadLe16(const uint8_t* bytes) {
  return uint16_t(bytes[0] | bytes[1] << 8);
}

inline uint32_t ReadLe32(const uint8_t* bytes) {
  // Each byte is widened before its shift: as a plain int, 0x80 << 24 would not fit.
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

// Result blocks are written and read field after field, byte for byte, little-endian.
class LittleEndianWriter {
 public:
  void U32(uint32_t value) {
    // Growing first makes the last four bytes the new field; resize may move the storage, so
    // data() is taken afterwards.
    bytes_.resize(bytes_.size() + 4);
    WriteLe32(bytes_.data() + bytes_.size() - 4, value);
  }
  void U64(uint64_t value) {
    bytes_.resize(bytes_.size() + 8);
    WriteLe64(bytes_.data() + bytes_.size() - 8, value);
  }
  void I32(int32_t value) { U32(uint32_t(value)); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class LittleEndianReader {
 public:
  // Neither owns the bytes nor knows their length: the caller keeps them alive and long enough for
  // the reads.
  explicit LittleEndianReader(const uint8_t* bytes) : p_(bytes) {}
  uint32_t U32() {
    p_ += 4;
    return ReadLe32(p_ - 4);
  }
  uint64_t U64() {
    p_ += 8;
    return ReadLe64(p_ - 8);
  }
  int32_t I32() { return int32_t(U32()); }

 private:
  const uint8_t* p_;
};

}  // namespace vesk
