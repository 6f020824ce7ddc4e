/*
 * Builds the one-line text of a drive from its letters, description and capacity.
 */
#include "drive/drivedescription.h"

#include <cstdio>

#include "drive/vesk_device.h"

namespace vesk {

// Indexed by the bus type number, so the order of the names must not change.
const char* const BusTypeNames[kBusTypeNameCount] = {
    "UNKNOWN", "SCSI", "ATAPI", "ATA", "IEEE 1394", "SSA", "FIBRE", "USB 1.1", "RAID", "USB 2.0", "SATA",
};

std::string CapacityText(uint64_t bytes) {
  const double capacity = double(bytes);
  char text[64];
  // Decimal units: 500107862016 bytes read "500.1GB", while exactly 10^9 bytes still read
  // "1000.0MB".
  if (capacity > 1e9)
    std::snprintf(text, sizeof text, "%1.1fGB", capacity * 1e-9);
  else if (capacity > 1)
    std::snprintf(text, sizeof text, "%1.1fMB", capacity * 1e-6);
  else
    return "无介质";
  return text;
}

void FormatDriveDescription(I_VeskDevice* drive, char* output) {
  // Multiplied in 64 bits, since a byte count soon exceeds 32.
  const std::string capacity = CapacityText(drive->GetSectorCount() * uint64_t(drive->GetBytesPerSector()));
  std::snprintf(output, kDriveDescriptionBufferSize, "(%s) %s (%s)", drive->GetDriveLetters(),
                drive->GetDescription(), capacity.c_str());
}

}  // namespace vesk
