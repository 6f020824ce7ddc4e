#include "drive/mountpoints.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "drive/sysfsfile.h"
#include "platform/codec.h"

namespace vesk {

namespace {

// mountinfo writes blanks, tabs, line ends and backslashes in paths as octal escapes (\040).
std::string DecodeOctalEscapes(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + long(i) + 1, text.begin() + long(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      decoded += char(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

std::vector<MountEntry> ReadMountInfo(const std::string& path) {
  std::vector<MountEntry> entries;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // id parent major:minor root mount-point options [optional fields...] - type source options
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, field;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    entries.push_back({device, DecodeOctalEscapes(mountPoint), DecodeOctalEscapes(source)});
  }
  return entries;
}

std::vector<DiskPart> PartsOfDisk(const SystemRoots& roots, const std::string& diskName) {
  std::string block = roots.sysfs + "/block/" + diskName;
  std::vector<DiskPart> parts{{diskName, ReadAttribute(block + "/dev").value_or("")}};
  std::vector<std::pair<unsigned long, DiskPart>> partitions;
  for (const std::string& entry : ListFolder(block)) {
    std::optional<std::string> number = ReadAttribute(block + "/" + entry + "/partition");
    if (!number) continue;
    partitions.push_back({std::strtoul(number->c_str(), nullptr, 10),
                          {entry, ReadAttribute(block + "/" + entry + "/dev").value_or("")}});
  }
  std::stable_sort(partitions.begin(), partitions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& partition : partitions) parts.push_back(partition.second);
  return parts;
}

std::string MountPointList(const SystemRoots& roots, const std::string& diskName) {
  std::vector<MountEntry> mounts = ReadMountInfo(roots.mountinfo);
  std::string list;
  for (const DiskPart& part : PartsOfDisk(roots, diskName)) {
    std::string node = "/dev/" + part.name;
    for (const MountEntry& mount : mounts) {
      // File systems such as btrfs report an anonymous device number; their source still names the part.
      bool onPart = (!part.device.empty() && mount.device == part.device) || mount.source == node;
      if (!onPart) continue;
      std::string text = Utf8ToCp936(mount.mountPoint);
      std::replace(text.begin(), text.end(), ',', kCommaStandIn);
      size_t needed = text.size() + (list.empty() ? 0 : 1);
      if (list.size() + needed > kDriveLettersBytes) continue;
      if (!list.empty()) list += ',';
      list += text;
    }
  }
  return list;
}

}  // namespace vesk
