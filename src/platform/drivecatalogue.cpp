/*
 * Builds the ordered list of whole disks from a sysfs block directory. ReadDriveCatalogue drops
 * names that DriveKindRank does not know or the allow-list leaves out, reads the numbers of the
 * remaining disks and sorts by rank, then by NaturalNameLess. SystemDriveCatalogue applies this to
 * /sys/block under the process-wide allow-list, which the mutex guards. An entry's position is its
 * drive number, so changing the ranks renumbers the drives.
 */
#include "platform/drivecatalogue.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/sysfs.h"

namespace vesk {
namespace {

// The cast matters: std::isdigit is undefined for a negative char. An empty text is refused, so a
// bare "loop" is no disk.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uint8_t(c)); });
}

bool AllLetters(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::islower(uint8_t(c)); });
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "nvme<digits>n<digits>"; controller paths of multipath namespaces ("nvme0c0n1") are not disks.
bool IsNvmeNamespace(std::string_view name) {
  if (!StartsWith(name, "nvme")) return false;
  std::string_view rest = name.substr(4);
  size_t n = rest.find('n');
  // "nvme0c0n1" fails on the "0c0" before the n, and the partition "nvme0n1p1" on the "1p1" after
  // it.
  return n != std::string_view::npos && AllDigits(rest.substr(0, n)) && AllDigits(rest.substr(n + 1));
}

// The longest run of digits or of non-digits beginning at start, which must lie inside text:
// "loop10" gives "loop" at 0 and "10" at 4.
std::string_view Run(std::string_view text, size_t start) {
  bool digits = std::isdigit(uint8_t(text[start])) != 0;
  size_t end = start;
  while (end < text.size() && (std::isdigit(uint8_t(text[end])) != 0) == digits) ++end;
  return text.substr(start, end - start);
}

std::mutex allowListMutex;
// No value means no restriction; an empty list is a restriction that lets no disk through.
std::optional<std::vector<std::string>> allowListInForce;

}  // namespace

int DriveKindRank(std::string_view name) {
  if (StartsWith(name, "sd") && AllLetters(name.substr(2))) return 0;
  if (IsNvmeNamespace(name)) return 1;
  if (StartsWith(name, "vd") && AllLetters(name.substr(2))) return 2;
  if (StartsWith(name, "hd") && AllLetters(name.substr(2))) return 3;
  if (StartsWith(name, "mmcblk") && AllDigits(name.substr(6))) return 4;
  if (StartsWith(name, "loop") && AllDigits(name.substr(4))) return 5;
  return -1;
}

bool NaturalNameLess(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    std::string_view x = Run(a, i), y = Run(b, j);
    bool xDigits = std::isdigit(uint8_t(x[0])) != 0, yDigits = std::isdigit(uint8_t(y[0])) != 0;
    if (xDigits != yDigits) return xDigits;
    if (xDigits) {
      while (x.size() > 1 && x[0] == '0') x.remove_prefix(1);
      while (y.size() > 1 && y[0] == '0') y.remove_prefix(1);
    }
    // Length decides before content: "2" sorts before "10", and "sdz" before "sdaa".
    if (x.size() != y.size()) return x.size() < y.size();
    if (x != y) return x < y;
    i += x.size();
    j += y.size();
  }
  // One name is used up: the one with less left comes first, and equal names give false, as
  // std::sort requires.
  return a.size() - i < b.size() - j;
}

std::vector<CatalogueEntry> ReadDriveCatalogue(const std::string& sysBlock,
                                               const std::vector<std::string>* allowList) {
  std::vector<CatalogueEntry> entries;
  for (const std::string& name : ListDirectory(sysBlock)) {
    if (DriveKindRank(name) < 0) continue;
    if (allowList && std::find(allowList->begin(), allowList->end(), name) == allowList->end()) continue;
    std::string dir = sysBlock + "/" + name;
    if (DriveKindRank(name) == DriveKindRank("loop0") && !PathExists(dir + "/loop/backing_file")) continue;
    CatalogueEntry entry;
    entry.name = name;
    entry.devicePath = "/dev/" + name;
    // A disk whose device number cannot be read is left out, whereas a failed diskseq read does
    // not drop it.
    if (!ParseDeviceNumber(ReadSysfsText(dir + "/dev"), &entry.deviceNumber)) continue;
    ParseUnsigned(ReadSysfsText(dir + "/diskseq"), &entry.diskseq);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const CatalogueEntry& a, const CatalogueEntry& b) {
    int ra = DriveKindRank(a.name), rb = DriveKindRank(b.name);
    return ra != rb ? ra < rb : NaturalNameLess(a.name, b.name);
  });
  return entries;
}

void SetDriveAllowList(std::vector<std::string> names) {
  std::lock_guard lock(allowListMutex);
  allowListInForce = std::move(names);
}

void ClearDriveAllowList() {
  std::lock_guard lock(allowListMutex);
  allowListInForce.reset();
}

std::vector<CatalogueEntry> SystemDriveCatalogue() {
  std::optional<std::vector<std::string>> allowList;
  {
    std::lock_guard lock(allowListMutex);
    // Copied so that the lock is not held while sysfs is read.
    allowList = allowListInForce;
  }
  return ReadDriveCatalogue("/sys/block", allowList ? &*allowList : nullptr);
}

}  // namespace vesk
