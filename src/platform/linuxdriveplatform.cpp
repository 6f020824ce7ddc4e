#include "platform/linuxdriveplatform.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/disksignature.h"
#include "platform/mountinfo.h"
#include "platform/scsiflush.h"
#include "platform/sysfs.h"

namespace vesk {
namespace {

const std::string kSysBlock = "/sys/block/";

int Open(const std::string& path, int flags, int* handle) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *handle = fd;
  return 0;
}

bool Contains(const std::vector<uint64_t>& numbers, uint64_t number) {
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// The first device holding a disk or partition (device mapper, LVM, RAID); empty when none does.
std::string FirstHolder(const std::string& sysfsDir) {
  std::vector<std::string> holders = ListDirectory(sysfsDir + "/holders");
  return holders.empty() ? std::string() : holders.front();
}

// A loop device neither claims its backing device nor registers as its holder; only its sysfs
// entry names the backing file, which for a stacked loop device is a block device node. Answers
// the loop device's name, or empty.
std::string StackedLoopDevice(const std::vector<uint64_t>& numbers, const std::vector<std::string>& paths) {
  for (const std::string& name : ListDirectory(kSysBlock)) {
    if (name.rfind("loop", 0) != 0) continue;
    std::string backing = ReadSysfsText(kSysBlock + name + "/loop/backing_file");
    while (!backing.empty() && backing.back() == '\n') backing.pop_back();
    if (backing.empty()) continue;
    if (std::find(paths.begin(), paths.end(), backing) != paths.end()) return name;
    struct stat status {};
    if (stat(backing.c_str(), &status) == 0 && S_ISBLK(status.st_mode) && Contains(numbers, status.st_rdev))
      return name;
  }
  return std::string();
}

DriveUse Found(DriveUse use, const std::string& device, std::string* user) {
  if (user) *user = device;
  return use;
}

}  // namespace

std::vector<CatalogueEntry> LinuxDrivePlatform::Catalogue() {
  return SystemDriveCatalogue();
}

int LinuxDrivePlatform::OpenForReading(const CatalogueEntry& drive, int* handle) {
  return Open(drive.devicePath, O_RDONLY | O_DIRECT | O_NONBLOCK, handle);
}

int LinuxDrivePlatform::OpenForWriting(const CatalogueEntry& drive, int* handle) {
  return Open(drive.devicePath, O_RDWR | O_EXCL | O_DIRECT | O_NONBLOCK, handle);
}

void LinuxDrivePlatform::Close(int handle) {
  if (handle >= 0) close(handle);
}

int LinuxDrivePlatform::Read(int handle, void* buffer, size_t bytes, uint64_t offset) {
  ssize_t done;
  do {
    done = pread(handle, buffer, bytes, off_t(offset));
  } while (done < 0 && errno == EINTR);
  if (done < 0) return errno;
  return size_t(done) == bytes ? 0 : EIO;
}

int LinuxDrivePlatform::Write(int handle, const void* buffer, size_t bytes, uint64_t offset) {
  ssize_t done;
  do {
    done = pwrite(handle, buffer, bytes, off_t(offset));
  } while (done < 0 && errno == EINTR);
  if (done < 0) return errno;
  return size_t(done) == bytes ? 0 : EIO;
}

int LinuxDrivePlatform::Geometry(int handle, BlockGeometry* geometry) {
  struct stat status {};
  if (fstat(handle, &status) != 0) return errno;
  BlockGeometry answer;
  if (S_ISREG(status.st_mode)) {
    answer.logicalSectorSize = 512;
    answer.sizeBytes = uint64_t(status.st_size);
  } else {
    int sectorSize = 0;
    uint64_t size = 0;
    if (ioctl(handle, BLKSSZGET, &sectorSize) != 0 || ioctl(handle, BLKGETSIZE64, &size) != 0) return errno;
    answer.logicalSectorSize = uint32_t(sectorSize);
    answer.sizeBytes = size;
  }
  // No medium (an empty card reader) answers as a failed request.
  if (answer.sizeBytes == 0 || answer.logicalSectorSize == 0) return ENOMEDIUM;
  *geometry = answer;
  return 0;
}

int LinuxDrivePlatform::FlushCache(int handle, const CatalogueEntry& drive) {
  if (DriveKindRank(drive.name) == DriveKindRank("sda")) return SynchronizeCache(handle);
  // The kernel sends the device a cache flush for fdatasync of a block device.
  return fdatasync(handle) == 0 ? 0 : errno;
}

bool LinuxDrivePlatform::Removable(const CatalogueEntry& drive) {
  uint64_t flag = 0;
  return ParseUnsigned(ReadSysfsText(kSysBlock + drive.name + "/removable"), &flag) && flag == 1;
}

std::vector<KernelPartition> LinuxDrivePlatform::Partitions(const CatalogueEntry& drive) {
  std::vector<KernelPartition> partitions;
  std::string dir = kSysBlock + drive.name;
  for (const std::string& name : ListDirectory(dir)) {
    std::string sub = dir + "/" + name;
    uint64_t number = 0, start = 0, length = 0;
    if (!ParseUnsigned(ReadSysfsText(sub + "/partition"), &number)) continue;
    KernelPartition partition;
    partition.name = name;
    partition.number = uint32_t(number);
    // sysfs counts in 512-byte units whatever the logical sector size.
    if (ParseUnsigned(ReadSysfsText(sub + "/start"), &start)) partition.startBytes = start * 512;
    if (ParseUnsigned(ReadSysfsText(sub + "/size"), &length)) partition.lengthBytes = length * 512;
    ParseDeviceNumber(ReadSysfsText(sub + "/dev"), &partition.deviceNumber);
    partitions.push_back(partition);
  }
  std::sort(partitions.begin(), partitions.end(),
            [](const KernelPartition& a, const KernelPartition& b) { return a.number < b.number; });
  return partitions;
}

DriveUse LinuxDrivePlatform::ListedUse(const CatalogueEntry& drive, std::string* user) {
  std::vector<KernelPartition> partitions = Partitions(drive);
  // The disk first, then its partitions, in both lists.
  std::vector<uint64_t> numbers{drive.deviceNumber};
  std::vector<std::string> paths{drive.devicePath};
  for (const KernelPartition& partition : partitions) {
    numbers.push_back(partition.deviceNumber);
    paths.push_back("/dev/" + partition.name);
  }

  for (const MountEntry& mount : ParseMountInfo(ReadSysfsText("/proc/self/mountinfo"))) {
    uint64_t number = 0;
    bool numbered = ParseDeviceNumber(mount.device, &number);
    for (size_t i = 0; i < paths.size(); ++i) {
      if ((numbered && number == numbers[i]) || mount.source == paths[i])
        return Found(DriveUse::kMounted, paths[i], user);
    }
  }
  for (const std::string& area : ParseSwaps(ReadSysfsText("/proc/swaps"))) {
    struct stat status {};
    if (stat(area.c_str(), &status) == 0 && S_ISBLK(status.st_mode) && Contains(numbers, status.st_rdev))
      return Found(DriveUse::kSwap, area, user);
  }
  std::string holder = FirstHolder(kSysBlock + drive.name);
  for (size_t i = 0; holder.empty() && i < partitions.size(); ++i)
    holder = FirstHolder(kSysBlock + drive.name + "/" + partitions[i].name);
  if (!holder.empty()) return Found(DriveUse::kHeld, "/dev/" + holder, user);
  std::string loop = StackedLoopDevice(numbers, paths);
  if (!loop.empty()) return Found(DriveUse::kStacked, "/dev/" + loop, user);
  return DriveUse::kNone;
}

DriveUse LinuxDrivePlatform::InUse(const CatalogueEntry& drive) {
  DriveUse use = ListedUse(drive, nullptr);
  if (use != DriveUse::kNone) return use;
  // Whatever else claims the disk (a file system mounted in another namespace, a program holding
  // it exclusively) refuses this open.
  int handle = -1;
  int error = Open(drive.devicePath, O_RDONLY | O_EXCL | O_NONBLOCK, &handle);
  if (error == 0) close(handle);
  return error == EBUSY ? DriveUse::kBusy : DriveUse::kNone;
}

std::unique_ptr<DeviceEvents> LinuxDrivePlatform::WatchDevices() {
  return OpenKernelDeviceEvents();
}

int LinuxDrivePlatform::Signature(const CatalogueEntry& drive, DiskSignature* signature) {
  // libblkid reads at offsets and into buffers of its own: a buffered descriptor, not the drive's
  // direct one, and never exclusive.
  int handle = -1;
  if (int error = Open(drive.devicePath, O_RDONLY | O_NONBLOCK, &handle)) return error;
  int error = ProbeDiskSignature(handle, signature);
  close(handle);
  return error;
}

}  // namespace vesk
