/*
 * Packs a drive's answers about itself into a fixed little-endian record and saves it beside the
 * drive's descriptors and names. SaveDeviceDescription puts the two descriptors and the two texts
 * first, then asks the drive, encodes the answers and puts them as the fifth record. Each record
 * has its own key, the common prefix followed by a suffix. Encoding and decoding share one set of
 * offsets, so a changed offset makes records already stored read back wrongly.
 */
#include "drive/deviceinforecord.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "drive/storagedescriptors.h"
#include "drive/vesk_device.h"
#include "platform/littleendian.h"

namespace vesk {

namespace {

// Counted without the terminator; FormatDeviceKey refuses a longer prefix instead of cutting it,
// since cut prefixes could make two keys equal.
constexpr size_t kMaxPrefixLength = 121;

// Field offsets within the record; bytes 28 to 31 are reserved and written as 0.
enum RecordOffset : uint32_t {
  kRemovable = 0,
  kReservedFlagA = 4,
  kHasMedia = 8,
  kReservedFlagB = 12,
  kWritable = 16,
  kReservedFlagC = 20,
  kBytesPerSector = 24,
  kSectorCount = 32,
  kReservedValue0 = 40,
  kReservedValue1 = 48,
};

}  // namespace

DeviceInfoBytes EncodeDeviceInfoRecord(const DeviceInfoRecord& record) {
  // The braces zero the array, and no write below touches bytes 28 to 31. A bytesPerSector of 512
  // is stored as 00 02 00 00 from byte 24.
  DeviceInfoBytes bytes{};
  WriteLe32(&bytes[kRemovable], record.removable);
  WriteLe32(&bytes[kReservedFlagA], record.reservedFlagA);
  WriteLe32(&bytes[kHasMedia], record.hasMedia);
  WriteLe32(&bytes[kReservedFlagB], record.reservedFlagB);
  WriteLe32(&bytes[kWritable], record.writable);
  WriteLe32(&bytes[kReservedFlagC], record.reservedFlagC);
  WriteLe32(&bytes[kBytesPerSector], record.bytesPerSector);
  WriteLe64(&bytes[kSectorCount], record.sectorCount);
  WriteLe64(&bytes[kReservedValue0], record.reservedValue0);
  WriteLe64(&bytes[kReservedValue1], record.reservedValue1);
  return bytes;
}

// No length is passed: bytes must point to at least 56 readable bytes, as the last field takes
// eight from offset 48. Bytes 28 to 31 are ignored.
DeviceInfoRecord DecodeDeviceInfoRecord(const uint8_t* bytes) {
  DeviceInfoRecord record;
  record.removable = ReadLe32(bytes + kRemovable);
  record.reservedFlagA = ReadLe32(bytes + kReservedFlagA);
  record.hasMedia = ReadLe32(bytes + kHasMedia);
  record.reservedFlagB = ReadLe32(bytes + kReservedFlagB);
  record.writable = ReadLe32(bytes + kWritable);
  record.reservedFlagC = ReadLe32(bytes + kReservedFlagC);
  record.bytesPerSector = ReadLe32(bytes + kBytesPerSector);
  record.sectorCount = ReadLe64(bytes + kSectorCount);
  record.reservedValue0 = ReadLe64(bytes + kReservedValue0);
  record.reservedValue1 = ReadLe64(bytes + kReservedValue1);
  return record;
}

// The answers are taken as they come: hasMedia is not consulted before the sector size and count
// are asked for.
DeviceInfoRecord AskDeviceInfoRecord(I_VeskDevice& drive) {
  DeviceInfoRecord record;
  record.removable = uint32_t(drive.IsRemovable());
  record.reservedFlagA = uint32_t(drive.GetReservedFlagA());
  record.hasMedia = uint32_t(drive.HasMedia());
  record.writable = uint32_t(drive.IsWritable());
  record.reservedFlagB = uint32_t(drive.GetReservedFlagB());
  record.reservedFlagC = uint32_t(drive.GetReservedFlagC());
  record.bytesPerSector = drive.GetBytesPerSector();
  record.sectorCount = drive.GetSectorCount();
  record.reservedValue0 = drive.GetReservedValue(0);
  record.reservedValue1 = drive.GetReservedValue(1);
  return record;
}

// A null prefix selects the default one. On false, key is left unwritten.
bool FormatDeviceKey(char (&key)[kKeyBufferSize], const char* prefix, const char* suffix) {
  if (!prefix) prefix = kDefaultDeviceKeyPrefix;
  if (std::strlen(prefix) > kMaxPrefixLength) return false;
  std::snprintf(key, sizeof key, "%s%s", prefix, suffix);
  return true;
}

int SaveDeviceDescription(I_VeskCollection* collection, const char* prefix, I_VeskDevice& drive,
                          const DeviceDescriptionValues& values) {
  char key[kKeyBufferSize];
  // Serves only to check the prefix before anything is stored. The answer depends on the prefix
  // alone, so the lambdas below can ignore it when they format their own keys.
  if (!FormatDeviceKey(key, prefix, kDeviceDescriptorSuffix)) return 0;
  // Empty data is still put, as a record with length 0 and a null pointer. Only an answer of
  // exactly 1 counts as success.
  auto putData = [&](const char* suffix, const void* data, size_t length) {
    FormatDeviceKey(key, prefix, suffix);
    return collection->Put(key, nullptr, uint32_t(length), length ? data : nullptr) == 1;
  };
  auto putText = [&](const char* suffix, const char* text) {
    FormatDeviceKey(key, prefix, suffix);
    return collection->Put(key, text, 0, nullptr) == 1;
  };
  std::span<const uint8_t> device = values.deviceDescriptor;
  // At most kStoredSize bytes are kept; a shorter descriptor is stored at its own length.
  std::span<const uint8_t> adapter = values.adapterDescriptor.first(
      std::min<size_t>(values.adapterDescriptor.size(), adapter_descriptor::kStoredSize));
  bool ok = putData(kDeviceDescriptorSuffix, device.data(), device.size());
  // &= does not short-circuit as && would, so a failed Put lowers the result to 0 but the
  // remaining records are still attempted.
  ok &= putData(kAdapterDescriptorSuffix, adapter.data(), adapter.size());
  ok &= putText(kHardwareIdSuffix, values.hardwareId);
  ok &= putText(kDevicePathSuffix, values.devicePath);
  DeviceInfoBytes record = EncodeDeviceInfoRecord(AskDeviceInfoRecord(drive));
  ok &= putData(kDeviceRecordSuffix, record.data(), record.size());
  return ok ? 1 : 0;
}

}  // namespace vesk
