#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One whole disk of the drive catalogue. Physical drive n is the n-th entry.
struct CatalogueEntry {
  std::string name;           // kernel name: "sda", "nvme0n1", "loop3"
  std::string devicePath;     // "/dev/sda"
  uint64_t deviceNumber = 0;  // dev_t of the whole disk
  uint64_t diskseq = 0;       // the kernel's disk sequence number; 0 where the kernel has none
};

// The rank of a kernel block-device name among the kinds of disk the catalogue lists (sd, nvme, vd,
// hd, mmcblk, loop), or -1 for a name it does not list (ram, zram, dm, md, sr, boot and rpmb areas).
int DriveKindRank(std::string_view name);

// Natural order of kernel names: letter runs by length, then alphabetically (sdz before sdaa),
// digit runs by value (loop2 before loop10).
bool NaturalNameLess(std::string_view a, std::string_view b);

// The whole disks below sysBlock ("/sys/block"), ordered by kind and then naturally. Loop devices
// are listed only while they have a backing file. With allowList, only the names it holds.
std::vector<CatalogueEntry> ReadDriveCatalogue(const std::string& sysBlock,
                                               const std::vector<std::string>* allowList);

// Restricts the process's drive catalogue to the given kernel names (tests pass the loop devices
// they made, so nothing else can be opened); ClearDriveAllowList lifts the restriction.
void SetDriveAllowList(std::vector<std::string> names);
void ClearDriveAllowList();

// The process's drive catalogue: /sys/block under the allow-list in force.
std::vector<CatalogueEntry> SystemDriveCatalogue();

}  // namespace vesk
