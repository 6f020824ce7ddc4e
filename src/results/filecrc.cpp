#include "results/filecrc.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>

#include "results/fileio.h"

namespace vesk {

namespace {

constexpr uint32_t kChunkSize = 4096;

// Atomic so that CRC runs on different threads can add to it; relaxed order is enough, as no other
// data is published through it.
std::atomic<uint64_t> bytesRead{0};

class VeskFileCRC : public I_VeskFileCRC {
 public:
  uint32_t CrcOfFile(int fd, uint32_t byteCount, bool* ok) override {
    uint8_t chunk[kChunkSize];
    uLong crc = crc32(0, Z_NULL, 0);
    bool complete = true;
    while (byteCount > 0) {
      // 10000 bytes go as 4096, 4096 and 1808.
      uint32_t want = std::min(byteCount, kChunkSize);
      // A short read is a failed check, not a CRC over fewer bytes.
      size_t got = ReadFromCurrent(fd, chunk, want);
      // Counted before the length test, so the bytes of a short read are included.
      bytesRead.fetch_add(got, std::memory_order_relaxed);
      if (got != want) {
        complete = false;
        break;
      }
      crc = crc32(crc, chunk, want);
      byteCount -= want;
    }
    if (ok) *ok = complete;
    return uint32_t(crc);
  }

  uint32_t CrcOfBuffer(const void* buffer, uint32_t length) override {
    return uint32_t(crc32(crc32(0, Z_NULL, 0), static_cast<const Bytef*>(buffer), length));
  }
};

}  // namespace

uint64_t FileCrcBytesRead() {
  return bytesRead.load(std::memory_order_relaxed);
}

std::unique_ptr<I_VeskFileCRC> NewFileCRC() {
  return std::make_unique<VeskFileCRC>();
}

}  // namespace vesk
