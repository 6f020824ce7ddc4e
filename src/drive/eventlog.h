#pragma once

#include <cstdint>
#include <memory>

namespace vesk {

enum EventType : uint8_t { kEventRead = 0, kEventWrite = 1, kEventFlush = 2, kEventNote = 3 };

// Records every timed transfer of a test run in memory (no I/O, no allocation in the timed paths)
// and writes them afterwards as the comma-separated event file.
class I_VeskEventLog {
 public:
  // sector is 64-bit so positions beyond 2^32 sectors are recorded and printed correctly.
  virtual int AddIoEvent(uint8_t device, uint8_t type, uint16_t count, uint64_t sector, uint64_t start,
                         uint64_t end, int failed) = 0;
  virtual int AddNote(const char* text) = 0;
  virtual int WriteToFile(const char* path, int append, const char* header, uint32_t bytesPerSector) = 0;
  virtual ~I_VeskEventLog() = default;
};

// Always answers a log; when its entries cannot be allocated its capacity is 0.
std::unique_ptr<I_VeskEventLog> NewMemoryEventLog(uint32_t capacity);

}  // namespace vesk
