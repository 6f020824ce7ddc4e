#pragma once

#include <string>
#include <vector>

#include "drive/systemroots.h"
#include "platform/mountinfo.h"

namespace vesk {

std::vector<MountEntry> ReadMountInfo(const std::string& path);

// The block device names of a disk and its partitions in partition order (the whole disk first),
// each with its device number.
struct DiskPart {
  std::string name;
  std::string device;
};
std::vector<DiskPart> PartsOfDisk(const SystemRoots& roots, const std::string& diskName);

// The disk's "drive letters": the mount points of the whole disk and its partitions, in partition
// order, comma-separated, in CP936 and at most 1023 bytes. A comma inside a mount point is shown as
// kCommaStandIn so the list stays unambiguous; a mount point that no longer fits is left out whole.
inline constexpr char kCommaStandIn = ';';
inline constexpr size_t kDriveLettersBytes = 1023;
std::string MountPointList(const SystemRoots& roots, const std::string& diskName);

}  // namespace vesk
