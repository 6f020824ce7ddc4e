#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One line of the mountinfo file: the device number ("8:1"), the mount point with its escapes
// decoded, and the mount source ("/dev/sda1"), decoded.
struct MountEntry {
  std::string device;
  std::string mountPoint;
  std::string source;
};

// The kernel writes space, tab, newline and backslash in mount texts as octal escapes (\040).
std::string DecodeMountEscapes(std::string_view text);

std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The swap areas of /proc/swaps (its first column), decoded.
std::vector<std::string> ParseSwaps(std::string_view text);

}  // namespace vesk
