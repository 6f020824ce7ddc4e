#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// Small readers for the kernel's text files (sysfs, procfs).

// The file's whole text; empty when it cannot be read.
std::string ReadSysfsText(const std::string& path);
// The names in a directory, without "." and ".."; empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& path);
bool PathExists(const std::string& path);

// "8:16\n" -> makedev(8, 16).
bool ParseDeviceNumber(const std::string& text, uint64_t* deviceNumber);
// A decimal number with optional surrounding white space.
bool ParseUnsigned(const std::string& text, uint64_t* value);

}  // namespace vesk
