#include "drive/drivedescription.h"

#include <cstdio>

#include "drive/vesk_device.h"

namespace vesk {

const char* const BusTypeNames[kBusTypeNameCount] = {
    "UNKNOWN", "SCSI", "ATAPI", "ATA", "IEEE 1394", "SSA", "FIBRE", "USB 1.1", "RAID", "USB 2.0", "SATA",
};

void FormatDriveDescription(I_VeskDevice* drive, char* output) {
  double capacity = double(drive->GetSectorCount() * uint64_t(drive->GetBytesPerSector()));
  const char* letters = drive->GetDriveLetters();
  const char* description = drive->GetDescription();
  if (capacity > 1e9) {
    std::snprintf(output, kDriveDescriptionBufferSize, "(%s) %s (%1.1fGB)", letters, description,
                  capacity * 1e-9);
  } else if (capacity > 1) {
    std::snprintf(output, kDriveDescriptionBufferSize, "(%s) %s (%1.1fMB)", letters, description,
                  capacity * 1e-6);
  } else {
    std::snprintf(output, kDriveDescriptionBufferSize, "(%s) %s (无介质)", letters, description);
  }
}

}  // namespace vesk
