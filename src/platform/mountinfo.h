#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One line of /proc/self/mountinfo.
struct MountEntry {
  uint64_t deviceNumber = 0;  // st_dev of the mounted file system ("8:1")
  std::string mountPoint;     // escapes such as \040 decoded
  std::string source;         // the mount source ("/dev/sda1"), decoded
};

// The kernel writes space, tab, newline and backslash in mount texts as octal escapes (\040).
std::string DecodeMountEscapes(std::string_view text);

std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The swap areas of /proc/swaps (its first column), decoded.
std::vector<std::string> ParseSwaps(std::string_view text);

}  // namespace vesk
