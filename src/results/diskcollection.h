#pragma once

#include <cstdint>
#include <string>

#include "results/collection.h"
#include "results/resultimage.h"

namespace vesk {

// One result file: written as a new file (Create) or read after verification (Open).
class VeskDiskCollection : public I_VeskCollection {
 public:
  ~VeskDiskCollection() override;
  uint32_t Count() override { return 1; }
  int Select(uint32_t) override { return 1; }
  int Put(const char* key, const char* text, uint32_t binaryLength, const void* binary) override;
  int Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength, void* binary) override;
  int FirstKey(char* key) override;
  int NextKey(char* key) override;
  int Close() override;
  int Discard() override;

  // Starts a new file that takes path's place at Close; path itself is untouched until then.
  virtual int Create(const char* path, ExistingFile existing = ExistingFile::kReplace);
  virtual int Open(const char* path);

 private:
  bool Seal();
  bool PutInPlace();
  void Release();

  bool writeMode_ = false;
  ExistingFile existing_ = ExistingFile::kReplace;
  int fd_ = -1;
  uint8_t header_[kResultHeaderSize] = {};
  // Write mode: where the next record goes, which is the file's length.
  uint64_t end_ = 0;
  std::string path_;
  std::string temporaryPath_;
  // Attached only in read mode.
  ResultImageReader reader_;
};

}  // namespace vesk
