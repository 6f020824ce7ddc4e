/*
 * Finds where a disk is mounted by joining its sysfs partitions with the mount table.
 * MountPointList reads the table once, then compares it with the whole disk and its partitions in
 * turn, so their order sets the order of the text. A missing device number becomes an empty
 * string, which leaves only the source to match.
 */
#include "drive/mountpoints.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "drive/sysfsfile.h"
#include "platform/codec.h"
#include "platform/sysfs.h"

namespace vesk {

std::vector<MountEntry> ReadMountInfo(const std::string& path) {
  return ParseMountInfo(ReadSysfsText(path));
}

std::vector<DiskPart> PartsOfDisk(const SystemRoots& roots, const std::string& diskName) {
  std::string block = roots.sysfs + "/block/" + diskName;
  std::vector<DiskPart> parts{{diskName, ReadAttribute(block + "/dev").value_or("")}};
  std::vector<std::pair<unsigned long, DiskPart>> partitions;
  for (const std::string& entry : ListFolder(block)) {
    std::optional<std::string> number = ReadAttribute(block + "/" + entry + "/partition");
    if (!number) continue;
    // The number is the sort key because names compare as text, where sda10 would come before
    // sda2.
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
      // A CP936 trail byte is at least 0x40, so replacing single bytes cannot damage a double-byte
      // character.
      std::replace(text.begin(), text.end(), ',', kCommaStandIn);
      size_t needed = text.size() + (list.empty() ? 0 : 1);
      // At 1020 bytes a four-byte entry needs 5 with its comma and is skipped, while a later
      // two-byte one needs 3 and fits.
      if (list.size() + needed > kDriveLettersBytes) continue;
      if (!list.empty()) list += ',';
      list += text;
    }
  }
  return list;
}

}  // namespace vesk
