/*
 * Builds a result block in a growing byte vector and walks one back, so fields must be read in the
 * order and widths in which they were written.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "drive/littleendian.h"

namespace vesk {

// Result blocks are written and read field after field, byte for byte, little-endian.
class LittleEndianWriter {
 public:
  void U32(uint32_t value) {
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

// Keeps only a bare pointer and checks no bounds: callers settle the block's length first and keep
// the bytes alive while reading.
class LittleEndianReader {
 public:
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
