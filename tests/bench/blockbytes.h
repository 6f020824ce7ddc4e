#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::testing {

// Little-endian fields of a saved result block.
inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint64_t U64At(const std::vector<uint8_t>& b, size_t at) {
  return U32At(b, at) | uint64_t(U32At(b, at + 4)) << 32;
}

}  // namespace vesk::testing
