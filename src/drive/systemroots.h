#pragma once

#include <string>

namespace vesk {

// Where the drive identification and the hardware query read the machine's state. Tests point
// these at a small fake tree.
struct SystemRoots {
  std::string sysfs = "/sys";
  std::string dev = "/dev";
  std::string mountinfo = "/proc/self/mountinfo";
  std::string cpuinfo = "/proc/cpuinfo";
  std::string pciIds = "/usr/share/misc/pci.ids";
};

}  // namespace vesk
