#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "drive/drivedescription.h"
#include "results/collection.h"

namespace vesk {

// What a drive answered when its result was saved; stored as the 56-byte "%s-data" value.
struct DeviceInfoRecord {
  uint32_t removable = 0;
  uint32_t reservedFlagA = 0;
  uint32_t hasMedia = 0;
  uint32_t reservedFlagB = 0;
  uint32_t writable = 0;
  uint32_t reservedFlagC = 0;
  uint32_t bytesPerSector = 0;
  uint64_t sectorCount = 0;
  uint64_t reservedValue0 = 0;
  uint64_t reservedValue1 = 0;
};

using DeviceInfoBytes = std::array<uint8_t, kDeviceInfoRecordSize>;
DeviceInfoBytes EncodeDeviceInfoRecord(const DeviceInfoRecord& record);
DeviceInfoRecord DecodeDeviceInfoRecord(const uint8_t* bytes);

// Asks the drive in the order the record lists its answers (a live drive logs on some of them).
DeviceInfoRecord AskDeviceInfoRecord(I_VeskDevice& drive);

// The keys of the drive's description values: "<prefix><suffix>", the prefix "2KDEVINFO" when
// null. A prefix longer than 121 characters would not leave a key within its 127 characters:
// then there is no key (false).
inline constexpr const char* kDefaultDeviceKeyPrefix = "2KDEVINFO";
inline constexpr const char* kDeviceDescriptorSuffix = "-sdd";
inline constexpr const char* kAdapterDescriptorSuffix = "-add";
inline constexpr const char* kHardwareIdSuffix = "-hid";
inline constexpr const char* kDevicePathSuffix = "-dpath";
inline constexpr const char* kDeviceRecordSuffix = "-data";
bool FormatDeviceKey(char (&key)[kKeyBufferSize], const char* prefix, const char* suffix);

// The five description values of a drive, in the order "-sdd", "-add", "-hid", "-dpath", "-data";
// each Put is attempted even after one failed. Empty descriptors are stored without data; of the
// adapter descriptor the first 32 bytes are stored. Answers 1 when all five Puts succeeded.
struct DeviceDescriptionValues {
  std::span<const uint8_t> deviceDescriptor;
  std::span<const uint8_t> adapterDescriptor;
  const char* hardwareId;
  const char* devicePath;
};
int SaveDeviceDescription(I_VeskCollection* collection, const char* prefix, I_VeskDevice& drive,
                          const DeviceDescriptionValues& values);

}  // namespace vesk
