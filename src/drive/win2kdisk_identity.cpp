#include <cstring>

#include "drive/win2kdisk_impl.h"

// Until the drive's storage descriptors are read, it answers as a drive that gave none.

namespace vesk {

void Win2kDisk::WriteDiskDumpOnce() {}

void Win2kDisk::QueryIdentification() {}

void Win2kDisk::ReleaseIdentification() {}

const char* Win2kDisk::GetDescription() {
  std::strcpy(descriptionText, "未知");
  return descriptionText;
}

const char* Win2kDisk::GetDriveLetters() {
  return driveLetters;
}

uint32_t Win2kDisk::GetBusType() {
  return 0;
}

int Win2kDisk::SaveToCollection(I_VeskCollection*, const char*) {
  return 0;
}

}  // namespace vesk
