#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/systemroots.h"

namespace vesk {

// What the device dump of one drive shows: its names, its description and its descriptors (empty
// when the drive gave none).
struct DeviceDumpFacts {
  uint32_t driveIndex = 0;
  std::string hardwareId;
  std::string devicePath;
  std::string description;
  std::vector<uint8_t> adapterDescriptor;
  std::vector<uint8_t> deviceDescriptor;
};

// The dump's lines up to its geometry line ("设备调试信息 %d", names, adapter and device blocks).
void LogDeviceDump(const DeviceDumpFacts& facts);

// The geometry line the drive writes when asked its sector size.
void LogGeometryLine(uint32_t driveIndex, uint64_t sizeBytes, uint32_t bytesPerSector, bool removable);

// The dump of every disk of the drive catalogue (kernel names in drive-number order), read from
// sysfs alone: no disk is opened for it.
void LogAllDisks(const SystemRoots& roots, const std::vector<std::string>& diskNames);

// The "name: target" lines that link each disk and partition to its device, the udev path names
// to their devices (where /dev/disk exists) and each mount point to its device. Names that carry a
// serial number (/dev/disk/by-id) are not listed.
std::vector<std::string> DeviceLinkLines(const SystemRoots& roots, const std::vector<std::string>& diskNames);
// Writes them into the run log as they are (a "%" in a name is not interpreted).
void LogDeviceLinks(const SystemRoots& roots, const std::vector<std::string>& diskNames);

}  // namespace vesk
