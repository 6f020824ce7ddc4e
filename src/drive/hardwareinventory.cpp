#include "drive/hardwareinventory.h"

extern "C" {
#include <pci/pci.h>
}

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "drive/sysfsfile.h"
#include "platform/codec.h"

namespace vesk {

namespace {

// The registry kept names in 1024-byte buffers.
constexpr size_t kNameBytes = 1023;

std::string ToName(const std::string& utf8) {
  std::string text = Utf8ToCp936(utf8);
  text.resize(Cp936PrefixLength(text, kNameBytes));
  return text;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

uint32_t ParseHex(const std::optional<std::string>& text) {
  return text ? uint32_t(std::strtoul(text->c_str(), nullptr, 16)) : 0;
}

// libpci reports a malformed pci.ids through its error callback, which must not return.
struct PciIdsError {};

void PciQuiet(char*, ...) {}
[[noreturn]] void PciFail(char*, ...) {
  throw PciIdsError{};
}

// Names PCI devices from one pci.ids file, without udev's hwdb, DNS or a cache, so the names are
// those of the file alone.
class PciNames {
 public:
  explicit PciNames(const std::string& idsFile) : access_(pci_alloc()) {
    access_->error = PciFail;
    access_->warning = PciQuiet;
    access_->debug = PciQuiet;
    access_->id_lookup_mode = 0;
    pci_set_name_list_path(access_, strdup(idsFile.c_str()), 1);
  }
  ~PciNames() { pci_cleanup(access_); }
  PciNames(const PciNames&) = delete;
  PciNames& operator=(const PciNames&) = delete;

  std::string Name(uint32_t vendor, uint32_t device) {
    // A file that fails to parse is not read again: the second lookup names the device by its ids.
    for (int attempt = 0; attempt < 2; ++attempt) {
      char buffer[1024] = {};
      try {
        const char* name = pci_lookup_name(access_, buffer, sizeof buffer,
                                           PCI_LOOKUP_VENDOR | PCI_LOOKUP_DEVICE | PCI_LOOKUP_NO_HWDB,
                                           int(vendor), int(device));
        return name ? name : "";
      } catch (const PciIdsError&) {
      }
    }
    return {};
  }

 private:
  pci_access* access_;
};

struct ClassRange {
  uint32_t code;  // base class and subclass
  uint32_t mask;
  const char* text;
};

// Device classes as the system's device registry names them; the first match counts.
constexpr ClassRange kPciClasses[] = {
    {0x0101, 0xFFFF, "hdc"},          // IDE
    {0x0105, 0xFFFF, "hdc"},          // ATA with ADMA
    {0x0106, 0xFFFF, "hdc"},          // SATA
    {0x0102, 0xFFFF, "fdc"},          // floppy
    {0x0100, 0xFF00, "SCSIAdapter"},  // SCSI, RAID, SAS, NVMe and other storage controllers
    {0x0C00, 0xFFFF, "1394"},        {0x0C03, 0xFFFF, "USB"},
    {0x0C04, 0xFFFF, "SCSIAdapter"},                           // Fibre Channel
    {0x0C05, 0xFFFF, "System"},                                // SMBus
    {0x0200, 0xFF00, "Net"},         {0x0D00, 0xFF00, "Net"},  // wireless
    {0x0300, 0xFF00, "Display"},     {0x0400, 0xFF00, "MEDIA"},
    {0x0500, 0xFF00, "System"},                                   // memory controllers
    {0x0600, 0xFF00, "System"},                                   // bridges
    {0x0700, 0xFF00, "Ports"},                                    // serial, parallel, modems
    {0x0800, 0xFF00, "System"},                                   // system peripherals
    {0x0900, 0xFF00, "HIDClass"},    {0x0B00, 0xFF00, "System"},  // processors on the bus
    {0x0C00, 0xFF00, "System"},      {0x0E00, 0xFF00, "System"},
    {0x1000, 0xFF00, "System"},      {0x1100, 0xFF00, "System"},
    {0x1200, 0xFF00, "System"},
};

struct AcpiClass {
  const char* idPrefix;
  const char* text;
};

constexpr AcpiClass kAcpiClasses[] = {
    {"PNP03", "Keyboard"}, {"PNP0F", "Mouse"}, {"PNP04", "Ports"},     {"PNP05", "Ports"},
    {"PNP060", "hdc"},     {"PNP07", "fdc"},   {"PNP0C0A", "Battery"}, {"ACPI0003", "Battery"},
};

bool IsProcessorId(const std::string& id) {
  return id == "ACPI0007" || id == "LNXCPU";
}

const char* AcpiClassText(const std::string& id) {
  for (const AcpiClass& c : kAcpiClasses)
    if (id.rfind(c.idPrefix, 0) == 0) return c.text;
  return "System";
}

std::vector<InventoryDevice> ListProcessors(const std::string& cpuinfo) {
  std::vector<InventoryDevice> processors;
  std::ifstream file(cpuinfo);
  std::string line;
  bool inProcessor = false;
  while (std::getline(file, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    if (key == "processor") {
      processors.push_back({"Processor", "", ""});
      inProcessor = true;
    } else if (key == "model name" && inProcessor) {
      processors.back().friendlyName = ToName(value);
    }
  }
  return processors;
}

}  // namespace

const char* PciClassText(uint32_t classCode) {
  uint32_t code = classCode >> 8;
  for (const ClassRange& c : kPciClasses)
    if ((code & c.mask) == c.code) return c.text;
  return "Unknown";
}

std::vector<InventoryDevice> ListPciDevices(const SystemRoots& roots) {
  std::vector<InventoryDevice> devices;
  std::string folder = roots.sysfs + "/bus/pci/devices";
  std::vector<std::string> addresses = ListFolder(folder);
  if (addresses.empty()) return devices;
  PciNames names(roots.pciIds);
  for (const std::string& address : addresses) {
    std::string path = folder + "/" + address;
    std::optional<std::string> classCode = ReadAttribute(path + "/class");
    if (!classCode) continue;
    InventoryDevice device;
    device.classText = PciClassText(ParseHex(classCode));
    device.friendlyName = ToName(Trim(ReadAttribute(path + "/label").value_or("")));
    device.description = ToName(
        names.Name(ParseHex(ReadAttribute(path + "/vendor")), ParseHex(ReadAttribute(path + "/device"))));
    devices.push_back(device);
  }
  return devices;
}

std::vector<InventoryDevice> ListAcpiDevices(const SystemRoots& roots) {
  std::vector<InventoryDevice> devices = ListProcessors(roots.cpuinfo);
  std::string folder = roots.sysfs + "/bus/acpi/devices";
  for (const std::string& entry : ListFolder(folder)) {
    std::string path = folder + "/" + entry;
    // Entries without a hardware id are the firmware's view of devices another bus enumerates.
    std::string id = Trim(ReadAttribute(path + "/hid").value_or(""));
    if (id.empty() || IsProcessorId(id)) continue;
    std::string description = Trim(ReadAttribute(path + "/description").value_or(""));
    devices.push_back({AcpiClassText(id), "", ToName(description.empty() ? id : description)});
  }
  return devices;
}

}  // namespace vesk
