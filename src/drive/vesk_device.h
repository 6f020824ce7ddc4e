#pragma once

#include <cstdint>

namespace vesk {

class I_VeskCollection;

// The abstract physical drive: a live one (Win2kDisk) or one rebuilt from a stored result
// (Win2kStoredDisk). Operations answering int give 1 for yes or success and 0 for no or failure.
// The slot order is fixed in every implementation.
class I_VeskDevice {
 public:
  virtual ~I_VeskDevice() = default;
  virtual int IsRemovable() = 0;
  virtual int GetReservedFlagA() = 0;
  // Zero-terminated CP936 texts owned by the drive, valid until the next call of the same operation.
  virtual const char* GetDescription() = 0;
  virtual const char* GetDriveLetters() = 0;
  virtual uint32_t GetBusType() = 0;
  virtual int HasMedia() = 0;
  virtual int GetReservedFlagB() = 0;
  virtual int IsWritable() = 0;
  virtual int GetReservedFlagC() = 0;
  virtual uint32_t GetBytesPerSector() = 0;
  virtual uint64_t GetSectorCount() = 0;
  virtual uint64_t GetReservedValue(int which) = 0;
  virtual int ReservedOperationA() = 0;
  virtual int ReservedOperationB() = 0;
  // Sector numbers are 64-bit so that drives beyond 2^32 sectors do not wrap to their start.
  // A null destination or source leaves the data in the drive's own I/O buffer.
  virtual int ReadSectors(uint64_t sector, uint32_t count, void* destination) = 0;
  virtual int WriteSectors(uint64_t sector, uint32_t count, const void* source) = 0;
  virtual int EnableWrite(int enable, uint32_t bytesPerSector, int reserved) = 0;
  virtual int DisableWrite() = 0;
  virtual int FlushCache() = 0;
  // Writes the drive's description records under keys formed from keyPrefix ("2KDEVINFO" when null).
  virtual int SaveToCollection(I_VeskCollection* collection, const char* keyPrefix) = 0;
};

}  // namespace vesk
