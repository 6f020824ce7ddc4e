#pragma once

#include <string>

namespace vesk {

class I_VeskDevice;

// A line of the main window's drive list, as CP936 bytes: the drive's description text and, for a
// live drive, the device node that a write test would overwrite, for example
// "(/home) Orvix SSD 500 (500.1GB) — /dev/sda". Two disks of one model and size differ in it.
std::string DriveListText(I_VeskDevice* drive);

}  // namespace vesk
