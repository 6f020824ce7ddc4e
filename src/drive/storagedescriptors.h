#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/systemroots.h"
#include "platform/littleendian.h"

namespace vesk {

// The storage bus types the system names (BusTypeNames).
enum StorageBus : uint32_t {
  kBusUnknown = 0,
  kBusScsi = 1,
  kBusAta = 3,
  kBus1394 = 4,
  kBusUsb11 = 7,
  kBusUsb20 = 9,
  kBusSata = 10,
};

// The device descriptor's byte layout, as results from every platform store it ("%s-sdd").
namespace device_descriptor {
inline constexpr uint32_t kVersion = 0;  // u32
inline constexpr uint32_t kSize = 4;     // u32
inline constexpr uint32_t kDeviceType = 8;
inline constexpr uint32_t kDeviceTypeModifier = 9;
inline constexpr uint32_t kRemovableMedia = 10;
inline constexpr uint32_t kCommandQueueing = 11;
inline constexpr uint32_t kVendorIdOffset = 12;         // u32
inline constexpr uint32_t kProductIdOffset = 16;        // u32
inline constexpr uint32_t kProductRevisionOffset = 20;  // u32
inline constexpr uint32_t kSerialNumberOffset = 24;     // u32, always 0: no serial is ever stored
inline constexpr uint32_t kBusType = 28;                // u32
inline constexpr uint32_t kRawPropertiesLength = 32;    // u32
inline constexpr uint32_t kHeaderSize = 40;             // the texts follow
}  // namespace device_descriptor

// The adapter descriptor's first 32 bytes ("%s-add").
namespace adapter_descriptor {
inline constexpr uint32_t kMaximumTransferLength = 8;  // u32
inline constexpr uint32_t kMaximumPhysicalPages = 12;  // u32
inline constexpr uint32_t kAlignmentMask = 16;         // u32
inline constexpr uint32_t kAdapterUsesPio = 20;
inline constexpr uint32_t kAdapterScansDown = 21;
inline constexpr uint32_t kCommandQueueing = 22;
inline constexpr uint32_t kAcceleratedTransfer = 23;
inline constexpr uint32_t kBusType = 24;
inline constexpr uint32_t kBusMajorVersion = 26;  // u16
inline constexpr uint32_t kBusMinorVersion = 28;  // u16
inline constexpr uint32_t kStoredSize = 32;
}  // namespace adapter_descriptor

// The bus of block device diskName (as /sys/block names it), from the path of its device in sysfs.
StorageBus BusOfDisk(const SystemRoots& roots, const std::string& diskName);

// The descriptors of a disk, made from what sysfs reports about it in the layouts above. The device
// descriptor carries vendor, product and revision texts only where the device reports them; a disk
// that reports no model gets a product text naming its kind ("Loop device", "Virtio block device",
// an MMC/SD card's name).
std::vector<uint8_t> DeviceDescriptorOfDisk(const SystemRoots& roots, const std::string& diskName);
std::vector<uint8_t> AdapterDescriptorOfDisk(const SystemRoots& roots, const std::string& diskName);

// The drive's description text: vendor, product and revision joined by single blanks, underscores
// shown as blanks, at most 899 characters; "未知" without a descriptor or for one of 1024 bytes or more.
std::string DescribeDevice(const uint8_t* descriptor, uint32_t size);

}  // namespace vesk
