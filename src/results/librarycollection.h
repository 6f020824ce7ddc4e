#pragma once

#include <cstdint>
#include <map>

#include "results/collection.h"
#include "results/resultimage.h"

namespace vesk {

// A result library, read only: "VESKLIB" 1A, the entry count, one offset per entry, and at each
// offset a complete result image. Get and the key iteration work on the selected entry.
//
// Checking an entry reads it whole for its CRC, so a table whose slots all name one large entry
// would cost the square of the file's size. The entries checked so far are remembered: one whose
// bytes overlap the offset table or an entry already checked under another slot (passed or not) is
// refused before its CRC is read, so an exact duplicate offset selects under its first slot only,
// and checking every slot reads each byte of the file at most once.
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
  struct CheckedEntry {
    uint64_t end;
    uint32_t index;
    bool passed;
  };
  // By start offset; the ranges never overlap.
  std::map<uint64_t, CheckedEntry> checked_;
  // Attached only while an entry is current.
  ResultImageReader reader_;
};

}  // namespace vesk
