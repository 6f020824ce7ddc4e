/*
 * Describes the drives in the run log and lists how device names, partitions and mount points
 * relate. LogAllDisks gathers one DeviceDumpFacts per disk from sysfs and passes it to
 * LogDeviceDump, which logs a descriptor block only when the descriptor is long enough for it,
 * then adds the geometry line. DeviceLinkLines builds its list separately and LogDeviceLinks
 * prints it. Both number the disks by their position in diskNames, so the two outputs agree only
 * when given the same list.
 */
#include "drive/devicedump.h"

#include <climits>
#include <cstdlib>
#include <regex>

#include "drive/drivedescription.h"
#include "drive/mountpoints.h"
#include "drive/runlog.h"
#include "drive/storagedescriptors.h"
#include "drive/sysfsfile.h"
#include "platform/codec.h"
#include "platform/littleendian.h"

namespace vesk {

namespace {

constexpr uint32_t kMediaTypeRemovable = 11;
constexpr uint32_t kMediaTypeFixed = 12;
// The device dump stops at the first index without a disk, at the latest after this many.
constexpr uint32_t kDumpedIndexes = 256;

// Reads its fields without checking the length, so a must hold at least kStoredSize bytes;
// LogDeviceDump tests this before the call.
void LogAdapterBlock(const std::vector<uint8_t>& a) {
  namespace ad = adapter_descriptor;
  LogPrint(" STORAGE_ADAPTER_DESCRIPTOR -");
  LogPrint("  最大传输长度: %u", ReadLe32(&a[ad::kMaximumTransferLength]));
  LogPrint("  最大物理页面: %u", ReadLe32(&a[ad::kMaximumPhysicalPages]));
  LogPrint("  校准掩码: %u", ReadLe32(&a[ad::kAlignmentMask]));
  LogPrint("  适配器使用 Pio: %u", unsigned(a[ad::kAdapterUsesPio]));
  LogPrint("  适配器扫描下行: %u", unsigned(a[ad::kAdapterScansDown]));
  LogPrint("  指令队列: %u", unsigned(a[ad::kCommandQueueing]));
  LogPrint("  加速传输: %u", unsigned(a[ad::kAcceleratedTransfer]));
  uint32_t bus = a[ad::kBusType];
  // BusTypeNames has kBusTypeNameCount entries, so a larger value from the drive is logged as a
  // number instead of indexing past the table.
  if (bus < kBusTypeNameCount) {
    LogPrint("  总线类型: %s", BusTypeNames[bus]);
  } else {
    LogPrint("  ** 无效总线类型 %u", bus);
  }
  LogPrint("  总线版本: %u %u", unsigned(ReadLe16(&a[ad::kBusMajorVersion])),
           unsigned(ReadLe16(&a[ad::kBusMinorVersion])));
}

void LogDeviceBlock(const std::vector<uint8_t>& d) {
  namespace dd = device_descriptor;
  LogPrint(" STORAGE_DEVICE_DESCRIPTOR");
  LogPrint("  设备类型: %u,%u", unsigned(d[dd::kDeviceType]), unsigned(d[dd::kDeviceTypeModifier]));
  LogPrint("  可移动介质: %u", unsigned(d[dd::kRemovableMedia]));
  LogPrint("  指令队列: %u", unsigned(d[dd::kCommandQueueing]));
  // The caller checks the length only up to kCommandQueueing, so this four-byte field needs its
  // own test; a descriptor that ends before it is logged as bus type 0.
  uint32_t bus = d.size() >= dd::kBusType + 4 ? ReadLe32(&d[dd::kBusType]) : 0;
  if (bus < kBusTypeNameCount) {
    LogPrint("  总线类型: %s", BusTypeNames[bus]);
  } else {
    LogPrint(" ** 无效总线类型 %u", bus);
  }
}

// Follows symbolic links to the real path. A path that cannot be resolved gives an empty string,
// so its link line still appears, with nothing as the target.
std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

void LogDeviceDump(const DeviceDumpFacts& facts) {
  LogPrint("设备调试信息 %d", int(facts.driveIndex));
  if (!facts.hardwareId.empty()) LogPrint(" 硬件 ID: %s", facts.hardwareId.c_str());
  if (!facts.devicePath.empty()) LogPrint(" 设备路径: %s", facts.devicePath.c_str());
  LogPrint(" 设备 ID: %s", facts.description.c_str());
  if (facts.adapterDescriptor.size() >= adapter_descriptor::kStoredSize)
    LogAdapterBlock(facts.adapterDescriptor);
  // kCommandQueueing is an offset, so the + 1 makes that byte itself part of the required length.
  if (facts.deviceDescriptor.size() >= device_descriptor::kCommandQueueing + 1)
    LogDeviceBlock(facts.deviceDescriptor);
}

void LogGeometryLine(uint32_t driveIndex, uint64_t sizeBytes, uint32_t bytesPerSector, bool removable) {
  // With one track per cylinder and one sector per track, cyl is simply the sector count: 1048576
  // bytes in 512-byte sectors give 2048. A sector size of 0 gives cyl 0 instead of a division by
  // zero.
  LogPrint("介质块大小 %d: cyl %llu, type %u, tpc %u, spt %u, bps %u", int(driveIndex),
           (unsigned long long)(bytesPerSector ? sizeBytes / bytesPerSector : 0),
           removable ? kMediaTypeRemovable : kMediaTypeFixed, 1u, 1u, bytesPerSector);
}

void LogAllDisks(const SystemRoots& roots, const std::vector<std::string>& diskNames) {
  // The heading comes before the existence check, so two disks produce full dumps for 0 and 1,
  // then a heading and a "does not exist" line for 2. A list of 256 or more disks ends without
  // that line.
  for (uint32_t i = 0; i < kDumpedIndexes; ++i) {
    LogPrint("设备安装 Dixxxx 信息 %d", int(i));
    if (i >= diskNames.size()) {
      LogPrint("** 设备 %d 不存在。", int(i));
      return;
    }
    const std::string& name = diskNames[i];
    std::string block = roots.sysfs + "/block/" + name;
    DeviceDumpFacts facts;
    facts.driveIndex = i;
    facts.hardwareId = "物理设备 " + std::to_string(i);
    facts.devicePath = "/dev/" + name;
    facts.deviceDescriptor = DeviceDescriptorOfDisk(roots, name);
    facts.adapterDescriptor = AdapterDescriptorOfDisk(roots, name);
    facts.description =
        DescribeDevice(facts.deviceDescriptor.data(), uint32_t(facts.deviceDescriptor.size()));
    LogDeviceDump(facts);
    // sysfs counts the size in 512-byte units whatever the sector size.
    uint64_t sectors512 = std::strtoull(ReadAttribute(block + "/size").value_or("0").c_str(), nullptr, 10);
    // A missing attribute reads as "0", which LogGeometryLine accepts.
    uint32_t sectorSize = uint32_t(
        std::strtoul(ReadAttribute(block + "/queue/logical_block_size").value_or("0").c_str(), nullptr, 10));
    LogGeometryLine(i, sectors512 * 512, sectorSize,
                    facts.deviceDescriptor[device_descriptor::kRemovableMedia]);
    LogPrint("-");
  }
}

std::vector<std::string> DeviceLinkLines(const SystemRoots& roots,
                                         const std::vector<std::string>& diskNames) {
  std::vector<std::string> lines;
  // The number is the position in diskNames, the same one LogAllDisks uses as driveIndex.
  for (size_t i = 0; i < diskNames.size(); ++i)
    lines.push_back("PhysicalDrive" + std::to_string(i) + ": /dev/" + diskNames[i]);
  for (const std::string& disk : diskNames) {
    for (const DiskPart& part : PartsOfDisk(roots, disk)) {
      // A part may bear the disk's own name; its folder is then the disk's folder, not one below
      // it.
      std::string folder = roots.sysfs + "/block/" + disk + (part.name == disk ? "" : "/" + part.name);
      lines.push_back("/dev/" + part.name + ": " + ResolvedPath(folder) + " (" + part.device + ")");
    }
  }
  // SAS and Fibre Channel path names hold the disk's world-wide name, which identifies it as a
  // serial number does: those are left out.
  static const std::regex worldWideName("0x[0-9a-fA-F]{16}");
  std::string byPath = roots.dev + "/disk/by-path";
  for (const std::string& name : ListFolder(byPath)) {
    // The search matches anywhere in the name, so a world-wide name in the middle of a longer path
    // name also drops the whole line.
    if (std::regex_search(name, worldWideName)) continue;
    lines.push_back("/dev/disk/by-path/" + name + ": " + ResolvedPath(byPath + "/" + name));
  }
  // rfind from position 0 is a prefix test: only sources that begin with /dev/ are listed, which
  // leaves out mounts such as proc or tmpfs. These are the only lines converted with Utf8ToCp936.
  for (const MountEntry& mount : ReadMountInfo(roots.mountinfo))
    if (mount.source.rfind("/dev/", 0) == 0)
      lines.push_back(Utf8ToCp936(mount.mountPoint + ": " + mount.source));
  return lines;
}

void LogDeviceLinks(const SystemRoots& roots, const std::vector<std::string>& diskNames) {
  for (const std::string& line : DeviceLinkLines(roots, diskNames)) LogPrint("%s", line.c_str());
}

}  // namespace vesk
