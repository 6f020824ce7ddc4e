#pragma once

#include <cstdint>
#include <string>

namespace vesk {

class I_VeskDevice;

// Names of the storage bus types 0 to 10; a bus type of 11 or more has no name.
inline constexpr uint32_t kBusTypeNameCount = 11;
extern const char* const BusTypeNames[kBusTypeNameCount];

// The device record stored as "%s-data": 56 bytes, little-endian.
inline constexpr uint32_t kDeviceInfoRecordSize = 56;

// The buffer every caller of FormatDriveDescription supplies.
inline constexpr uint32_t kDriveDescriptionBufferSize = 2048;

// The one-line drive text of the drive list, the test run and the CSV export: at most 1943 bytes
// (mount points of up to 1023 bytes, a description of up to 899), so the 2048-byte buffer holds it.
void FormatDriveDescription(I_VeskDevice* drive, char* output);

// A capacity as the drive text and the result browser show it: "%1.1fGB" above 10^9 bytes,
// "%1.1fMB" above one byte, otherwise "无介质".
std::string CapacityText(uint64_t bytes);

}  // namespace vesk
