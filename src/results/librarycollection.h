#pragma once

#include <cstdint>

#include "results/collection.h"
#include "results/resultimage.h"

namespace vesk {

// A result library, read only: "VESKLIB" 1A, the entry count, one offset per entry, and at each
// offset a complete result image. Get and the key iteration work on the selected entry.
class VeskLibraryCollection : public I_VeskCollection {
 public:
  ~VeskLibraryCollection() override;
  uint32_t Count() override { return fd_ >= 0 ? count_ : 0; }
  int Select(uint32_t index) override;
  int Put(const char*, const char*, uint32_t, const void*) override { return 0; }
  int Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength, void* binary) override;
  int FirstKey(char* key) override;
  int NextKey(char* key) override;
  int Close() override;
  int Discard() override { return Close(); }

  virtual int Create(const char*) { return 0; }
  virtual int Open(const char* path);

 private:
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  uint32_t count_ = 0;
  uint8_t entryHeader_[kResultHeaderSize] = {};
  // Attached only while an entry is current.
  ResultImageReader reader_;
};

}  // namespace vesk
