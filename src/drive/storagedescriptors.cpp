#include "drive/storagedescriptors.h"

#include <climits>
#include <cstdlib>
#include <regex>

#include "drive/sysfsfile.h"
#include "platform/codec.h"
#include "platform/sysfs.h"

namespace vesk {

namespace {

std::string BlockFolder(const SystemRoots& roots, const std::string& diskName) {
  return roots.sysfs + "/block/" + diskName;
}

uint64_t ReadNumber(const std::string& path) {
  std::optional<std::string> text = ReadAttribute(path);
  return text ? std::strtoull(text->c_str(), nullptr, 0) : 0;
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The device folder of a disk with every symbolic link resolved, e.g.
// /sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda.
std::string DevicePath(const SystemRoots& roots, const std::string& diskName) {
  char resolved[PATH_MAX];
  if (!realpath(BlockFolder(roots, diskName).c_str(), resolved)) return {};
  return resolved;
}

bool HasComponent(const std::string& path, const std::regex& component, std::string* prefix = nullptr) {
  size_t begin = 0;
  while (begin < path.size()) {
    size_t end = path.find('/', begin + 1);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(begin + 1, end - begin - 1);
    if (std::regex_match(name, component)) {
      if (prefix) *prefix = path.substr(0, end);
      return true;
    }
    begin = end;
  }
  return false;
}

// A USB device's own folder (the nearest one above the disk that tells a speed) says how fast it
// was attached: 12 Mb/s or less is the older bus.
StorageBus UsbBus(std::string path) {
  for (; !path.empty(); path = Parent(path)) {
    std::optional<std::string> speed = ReadAttribute(path + "/speed");
    if (speed) return std::strtod(speed->c_str(), nullptr) <= 12 ? kBusUsb11 : kBusUsb20;
  }
  return kBusUsb20;
}

// libata tells a serial link by its negotiated speed; a parallel port has none.
StorageBus AtaBus(const std::string& portFolder) {
  for (const std::string& link : ListFolder(portFolder)) {
    if (link.rfind("link", 0) != 0) continue;
    std::optional<std::string> speed =
        ReadAttribute(portFolder + "/" + link + "/ata_link/" + link + "/sata_spd");
    if (speed && !speed->empty() && (*speed)[0] != '<') return kBusSata;
  }
  return kBusAta;
}

std::string DiskText(const std::string& sysfsText) {
  return Utf8ToCp936(sysfsText);
}

bool Names(const std::optional<std::string>& text) {
  return text && text->find_first_not_of(' ') != std::string::npos;
}

// What kind of disk one is that reports no model of its own, as far as the kernel tells it: an
// MMC/SD card's own name, else the kind. Never a serial number, nor a loop device's backing file.
std::string KindOfDisk(const SystemRoots& roots, const std::string& diskName) {
  static const std::regex virtio("virtio[0-9]+");
  static const std::regex mmc("mmc[0-9]+:[0-9a-fA-F]+");
  static const std::regex nvme("nvme[0-9]+");
  const std::string block = BlockFolder(roots, diskName);
  if (PathExists(block + "/loop")) return "Loop device";
  const std::string path = DevicePath(roots, diskName);
  if (HasComponent(path, virtio)) return "Virtio block device";
  if (HasComponent(path, mmc)) {
    std::optional<std::string> name = ReadAttribute(block + "/device/name");
    if (Names(name)) return *name;
    return ReadAttribute(block + "/device/type") == "SD" ? "SD card" : "MMC card";
  }
  if (HasComponent(path, nvme)) return "NVMe disk";
  return "Block device";
}

}  // namespace

StorageBus BusOfDisk(const SystemRoots& roots, const std::string& diskName) {
  static const std::regex usb("usb[0-9]+");
  static const std::regex firewire("fw[0-9]+");
  static const std::regex ata("ata[0-9]+");
  static const std::regex scsi("target[0-9]+:[0-9]+:[0-9]+|end_device-.*|port-[0-9]+:.*");
  std::string path = DevicePath(roots, diskName);
  std::string prefix;
  if (HasComponent(path, usb)) return UsbBus(Parent(path));
  if (HasComponent(path, firewire)) return kBus1394;
  if (HasComponent(path, ata, &prefix)) return AtaBus(prefix);
  if (HasComponent(path, scsi)) return kBusScsi;
  return kBusUnknown;
}

std::vector<uint8_t> DeviceDescriptorOfDisk(const SystemRoots& roots, const std::string& diskName) {
  namespace dd = device_descriptor;
  std::string block = BlockFolder(roots, diskName);
  std::string device = block + "/device";
  // Vendor, model and revision of SCSI-speaking disks, model and firmware revision of NVMe ones.
  // Other devices' "vendor" attribute is a numeric id, not a text, so a vendor needs a model. A disk
  // without one is named by its kind, so that the drive list never shows a line without a name.
  std::optional<std::string> product = ReadAttribute(device + "/model");
  std::optional<std::string> vendor = Names(product) ? ReadAttribute(device + "/vendor") : std::nullopt;
  if (!Names(product)) product = KindOfDisk(roots, diskName);
  std::optional<std::string> revision = ReadAttribute(device + "/rev");
  if (!revision) revision = ReadAttribute(device + "/firmware_rev");

  std::vector<uint8_t> bytes(dd::kHeaderSize, 0);
  auto appendText = [&bytes](uint32_t offsetField, const std::optional<std::string>& text) {
    if (!text) return;
    WriteLe32(&bytes[offsetField], uint32_t(bytes.size()));
    std::string cp936 = DiskText(*text);
    bytes.insert(bytes.end(), cp936.begin(), cp936.end());
    bytes.push_back(0);
  };
  appendText(dd::kVendorIdOffset, vendor);
  appendText(dd::kProductIdOffset, product);
  appendText(dd::kProductRevisionOffset, revision);

  WriteLe32(&bytes[dd::kVersion], dd::kHeaderSize);
  WriteLe32(&bytes[dd::kSize], uint32_t(bytes.size()));
  bytes[dd::kDeviceType] = uint8_t(ReadNumber(device + "/type"));
  bytes[dd::kRemovableMedia] = ReadNumber(block + "/removable") != 0;
  bytes[dd::kCommandQueueing] = ReadNumber(device + "/queue_depth") > 1;
  WriteLe32(&bytes[dd::kBusType], BusOfDisk(roots, diskName));
  return bytes;
}

std::vector<uint8_t> AdapterDescriptorOfDisk(const SystemRoots& roots, const std::string& diskName) {
  namespace ad = adapter_descriptor;
  std::string block = BlockFolder(roots, diskName);
  std::string queue = block + "/queue";
  std::vector<uint8_t> bytes(ad::kStoredSize, 0);
  WriteLe32(&bytes[0], ad::kStoredSize);
  WriteLe32(&bytes[4], ad::kStoredSize);
  uint64_t transfer = ReadNumber(queue + "/max_hw_sectors_kb") * 1024;
  WriteLe32(&bytes[ad::kMaximumTransferLength], transfer > UINT32_MAX ? UINT32_MAX : uint32_t(transfer));
  WriteLe32(&bytes[ad::kMaximumPhysicalPages], uint32_t(ReadNumber(queue + "/max_segments")));
  WriteLe32(&bytes[ad::kAlignmentMask], uint32_t(ReadNumber(queue + "/dma_alignment")));
  bytes[ad::kCommandQueueing] = ReadNumber(block + "/device/queue_depth") > 1;
  bytes[ad::kBusType] = uint8_t(BusOfDisk(roots, diskName));
  return bytes;
}

std::string DescribeDevice(const uint8_t* descriptor, uint32_t size) {
  namespace dd = device_descriptor;
  constexpr uint32_t kLastPosition = 896;
  if (!descriptor || size >= 1024) return "未知";
  std::string text;
  auto copyField = [&](uint32_t offsetField) {
    // A descriptor too short to hold the field's offset has no such field.
    uint32_t offset = offsetField + 4 <= size ? ReadLe32(descriptor + offsetField) : 0;
    if (offset == 0) return false;
    for (; offset < size && descriptor[offset] != 0 && text.size() <= kLastPosition; ++offset)
      text += char(descriptor[offset]);
    return true;
  };
  if (copyField(dd::kVendorIdOffset)) text += ' ';
  if (copyField(dd::kProductIdOffset)) text += ' ';
  copyField(dd::kProductRevisionOffset);

  std::string collapsed;
  for (char c : text) {
    if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
    collapsed += c;
  }
  for (char& c : collapsed)
    if (c == '_') c = ' ';
  return collapsed;
}

}  // namespace vesk
