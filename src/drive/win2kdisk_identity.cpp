#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drive/devicedump.h"
#include "drive/deviceinforecord.h"
#include "drive/mountpoints.h"
#include "drive/runlog.h"
#include "drive/storagedescriptors.h"
#include "drive/win2kdisk_impl.h"
#include "platform/littleendian.h"

namespace vesk {

namespace {

// Process-wide, each written once: the dump of every disk and the dump of the device links.
bool diskDumpWritten = false;
bool linkDumpWritten = false;

std::vector<std::string> CatalogueNames(DrivePlatform& platform) {
  std::vector<std::string> names;
  for (const CatalogueEntry& entry : platform.Catalogue()) names.push_back(entry.name);
  return names;
}

void CopyText(char (&field)[1024], const std::string& text) {
  size_t length = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), length);
  field[length] = 0;
}

}  // namespace

void Win2kDisk::WriteDiskDumpOnce() {
  if (diskDumpWritten) return;
  diskDumpWritten = true;
  LogAllDisks(SystemRoots{}, CatalogueNames(TheDrivePlatform()));
}

void Win2kDisk::QueryDescriptors() {
  SystemRoots roots;
  deviceDescriptor = DeviceDescriptorOfDisk(roots, drive.name);
  // IsRemovable and the descriptor answer the same flag.
  deviceDescriptor[device_descriptor::kRemovableMedia] = removable ? 1 : 0;
  deviceDescriptorSize = uint32_t(deviceDescriptor.size());
  // The description reads the descriptor up to its size; the copy ends in a zero byte all the same.
  deviceDescriptor.push_back(0);
  adapterDescriptor = AdapterDescriptorOfDisk(roots, drive.name);
}

void Win2kDisk::DumpInfo() {
  DeviceDumpFacts facts;
  facts.driveIndex = driveIndex;
  facts.hardwareId = hardwareId;
  facts.devicePath = devicePath;
  facts.description = GetDescription();
  facts.adapterDescriptor = adapterDescriptor;
  facts.deviceDescriptor.assign(deviceDescriptor.begin(), deviceDescriptor.begin() + deviceDescriptorSize);
  LogDeviceDump(facts);
  GetBytesPerSector();
  LogPrint("-");
}

void Win2kDisk::ReleaseIdentification() {
  deviceDescriptor.clear();
  deviceDescriptorSize = 0;
  adapterDescriptor.clear();
  std::memset(descriptionText, 0, sizeof descriptionText);
}

const char* Win2kDisk::GetDescription() {
  // After a Close there is no descriptor, and the null makes DescribeDevice answer "未知".
  const uint8_t* descriptor = deviceDescriptor.empty() ? nullptr : deviceDescriptor.data();
  CopyText(descriptionText, DescribeDevice(descriptor, deviceDescriptorSize));
  return descriptionText;
}

const char* Win2kDisk::GetDriveLetters() {
  SystemRoots roots;
  if (!linkDumpWritten) {
    linkDumpWritten = true;
    LogDeviceLinks(roots, CatalogueNames(TheDrivePlatform()));
  }
  CopyText(driveLetters, drive.name.empty() ? std::string() : MountPointList(roots, drive.name));
  LogPrint("deviceLetters %d: %s", int(driveIndex), driveLetters);
  return driveLetters;
}

uint32_t Win2kDisk::GetBusType() {
  // The field takes bytes 28 to 31, so 32 bytes must be there; a closed drive has none and gives
  // 0.
  if (deviceDescriptorSize < device_descriptor::kBusType + 4) return 0;
  return ReadLe32(&deviceDescriptor[device_descriptor::kBusType]);
}

int Win2kDisk::SaveToCollection(I_VeskCollection* collection, const char* keyPrefix) {
  DeviceDescriptionValues values;
  values.deviceDescriptor = std::span<const uint8_t>(deviceDescriptor.data(), deviceDescriptorSize);
  values.adapterDescriptor = adapterDescriptor;
  values.hardwareId = hardwareId.c_str();
  values.devicePath = devicePath.c_str();
  return SaveDeviceDescription(collection, keyPrefix, *this, values);
}

}  // namespace vesk
