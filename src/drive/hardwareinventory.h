#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/hardwarequery.h"
#include "drive/systemroots.h"

namespace vesk {

// One installed device as the hardware query sees it: the device class text and its two names
// (the friendly name is preferred; either may be empty). Texts are CP936.
struct InventoryDevice {
  std::string classText;
  std::string friendlyName;
  std::string description;
};

// The PCI devices of <sysfs>/bus/pci/devices in bus order, named through pci.ids; a device's
// firmware label, where it has one, is its friendly name.
std::vector<InventoryDevice> ListPciDevices(const SystemRoots& roots);

// What the ACPI enumerator holds: every processor of the cpuinfo file (class "Processor", named by
// its model name), then the devices of <sysfs>/bus/acpi/devices that have a hardware id.
std::vector<InventoryDevice> ListAcpiDevices(const SystemRoots& roots);

// The device class text of a 24-bit PCI class code (base class, subclass, interface).
const char* PciClassText(uint32_t classCode);

// A hardware query over the given roots (NewHardwareQuery uses the machine's own).
std::unique_ptr<I_VeskHardwareQuery> NewHardwareQuery(const SystemRoots& roots);

}  // namespace vesk
