/*
 * Provides a drive whose answers come straight from public fields, plus a record filled with
 * distinct values to put in it. A test sets the fields, passes the drive to code that expects the
 * device interface, and checks what that code made of them. Changes to a field show in the next
 * call.
 */
#pragma once

#include <string>

#include "drive/deviceinforecord.h"
#include "drive/vesk_device.h"

namespace vesk::testing {

// A drive that answers what its fields say about itself and reaches no device.
class RecordedDrive : public I_VeskDevice {
 public:
  DeviceInfoRecord record;
  std::string description;
  std::string letters;
  uint32_t busType = 0;

  int IsRemovable() override { return int(record.removable); }
  int GetReservedFlagA() override { return int(record.reservedFlagA); }
  // The pointer belongs to the string field and holds only until that field is changed.
  const char* GetDescription() override { return description.c_str(); }
  const char* GetDriveLetters() override { return letters.c_str(); }
  uint32_t GetBusType() override { return busType; }
  int HasMedia() override { return int(record.hasMedia); }
  int GetReservedFlagB() override { return int(record.reservedFlagB); }
  int IsWritable() override { return int(record.writable); }
  int GetReservedFlagC() override { return int(record.reservedFlagC); }
  uint32_t GetBytesPerSector() override { return record.bytesPerSector; }
  uint64_t GetSectorCount() override { return record.sectorCount; }
  uint64_t GetReservedValue(int which) override {
    // Any nonzero selector gives the second value.
    return which ? record.reservedValue1 : record.reservedValue0;
  }
  int ReservedOperationA() override { return 1; }
  int ReservedOperationB() override { return 1; }
  // Returns 0 and leaves the caller's buffer untouched.
  int ReadSectors(uint64_t, uint32_t, void*) override { return 0; }
  int WriteSectors(uint64_t, uint32_t, const void*) override { return 0; }
  int EnableWrite(int, uint32_t, int) override { return 0; }
  int DisableWrite() override { return 1; }
  int FlushCache() override { return 0; }
  int SaveToCollection(I_VeskCollection*, const char*) override { return 0; }
};

// A record whose every field differs from the others, so a field stored in another's place shows.
inline DeviceInfoRecord DistinctRecord() {
  DeviceInfoRecord r;
  r.removable = 1;
  r.reservedFlagA = 2;
  r.hasMedia = 3;
  r.reservedFlagB = 4;
  r.writable = 5;
  r.reservedFlagC = 6;
  r.bytesPerSector = 4096;
  // Larger than 32 bits can hold, so a count cut to 32 bits would come out as 0x23456789.
  r.sectorCount = 0x123456789ull;
  // The upper and lower halves differ, so swapped or lost halves show as well.
  r.reservedValue0 = 0x1111111122222222ull;
  r.reservedValue1 = 0x3333333344444444ull;
  return r;
}

}  // namespace vesk::testing
