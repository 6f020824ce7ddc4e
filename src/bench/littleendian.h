#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

// Result blocks are stored byte for byte, little-endian, whatever the machine's own order.
class LittleEndianWriter {
 public:
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(value >> (8 * i)));
  }
  void U64(uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(uint8_t(value >> (8 * i)));
  }
  void I32(int32_t value) { U32(uint32_t(value)); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class LittleEndianReader {
 public:
  explicit LittleEndianReader(const uint8_t* bytes) : p_(bytes) {}
  uint32_t U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= uint32_t(*p_++) << (8 * i);
    return value;
  }
  uint64_t U64() {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t(*p_++) << (8 * i);
    return value;
  }
  int32_t I32() { return int32_t(U32()); }

 private:
  const uint8_t* p_;
};

}  // namespace vesk
