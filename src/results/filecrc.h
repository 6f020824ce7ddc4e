#pragma once

#include <cstdint>
#include <memory>

namespace vesk {

// CRC-32 of zlib (reflected EDB88320, preset and final inversion): check value CBF43926.
class I_VeskFileCRC {
 public:
  virtual ~I_VeskFileCRC() = default;
  // CRC of the next byteCount bytes of the open file descriptor from its current position. ok (when
  // given) is set to false when fewer bytes could be read.
  virtual uint32_t CrcOfFile(int fd, uint32_t byteCount, bool* ok = nullptr) = 0;
  virtual uint32_t CrcOfBuffer(const void* buffer, uint32_t length) = 0;
};

std::unique_ptr<I_VeskFileCRC> NewFileCRC();

// Bytes that CrcOfFile has read in this process so far: what checking stored results has cost.
uint64_t FileCrcBytesRead();

}  // namespace vesk
