#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/deviceevents.h"
#include "platform/drivecatalogue.h"

namespace vesk {

// The logical sector size and the size of a block device (of a regular file: 512 and its size).
struct BlockGeometry {
  uint32_t logicalSectorSize = 0;
  uint64_t sizeBytes = 0;
};

// A partition the kernel lists below the disk (/sys/block/X/X1): start and length in bytes.
struct KernelPartition {
  std::string name;
  uint64_t deviceNumber = 0;
  uint32_t number = 0;
  uint64_t startBytes = 0;
  uint64_t lengthBytes = 0;
};

// Why a disk must not be written: it, or a partition of it, is in use.
enum class DriveUse {
  kNone,
  kMounted,  // listed in /proc/self/mountinfo
  kSwap,     // listed in /proc/swaps
  kHeld,     // has holders (device mapper, LVM, RAID)
  kStacked,  // the backing device of a loop device, which claims nothing and registers no holder
  kBusy,     // an exclusive open is refused
};

// What the whole disk's first and last sectors say it holds, when it has no partition entries.
enum class DiskSignature {
  kNone,
  kFileSystem,
  kSwap,
  kVolumeManager,   // an LVM physical volume
  kRaid,            // a member of an md or firmware RAID set
  kEncrypted,       // LUKS and the like
  kOther,           // any other signature, or several that disagree
  kPartitionTable,  // a partition table with partitions (of any kind libblkid knows)
};

// The operating system's block devices as the physical drive uses them. Every call that can fail
// answers 0 on success or the errno it failed with (a short transfer fails with EIO), so the drive
// can print the system error code in its log lines. Handles are the service's own small integers.
class DrivePlatform {
 public:
  virtual ~DrivePlatform() = default;

  // The whole disks, in drive-number order.
  virtual std::vector<CatalogueEntry> Catalogue() = 0;

  // Read-only, unbuffered, non-blocking (a card reader without medium opens). Answers the handle
  // in *handle.
  virtual int OpenForReading(const CatalogueEntry& drive, int* handle) = 0;
  // Read-write and exclusive: refused while anything else holds the disk.
  virtual int OpenForWriting(const CatalogueEntry& drive, int* handle) = 0;
  virtual void Close(int handle) = 0;

  // Transfers of exactly bytes at offset; anything less is a failure.
  virtual int Read(int handle, void* buffer, size_t bytes, uint64_t offset) = 0;
  virtual int Write(int handle, const void* buffer, size_t bytes, uint64_t offset) = 0;

  virtual int Geometry(int handle, BlockGeometry* geometry) = 0;
  // Makes the drive write its cache to the medium.
  virtual int FlushCache(int handle, const CatalogueEntry& drive) = 0;

  virtual bool Removable(const CatalogueEntry& drive) = 0;
  virtual std::vector<KernelPartition> Partitions(const CatalogueEntry& drive) = 0;
  // Whether the disk or any of its partitions is mounted, swap, held, backs a loop device, or
  // refuses an exclusive open.
  virtual DriveUse InUse(const CatalogueEntry& drive) = 0;
  // The uses of InUse that the kernel lists (mounts, swap, holders, loop devices), without the
  // exclusive open: it holds for a disk the caller holds exclusively itself, and opens nothing, so
  // it may run on any thread beside the drive's transfers. In use, *user (when given) names the
  // device that uses the disk: the mounted or swap device (the disk or a partition), the holder,
  // the loop device.
  virtual DriveUse ListedUse(const CatalogueEntry& drive, std::string* user) = 0;
  // The kernel's block-device events, to be awaited on another thread; null when none can be had.
  virtual std::unique_ptr<DeviceEvents> WatchDevices() = 0;
  // The signature of the whole disk; 0 or the errno of a probe that could not read the disk.
  virtual int Signature(const CatalogueEntry& drive, DiskSignature* signature) = 0;
};

// The platform in force: Linux unless a test installed another one.
DrivePlatform& TheDrivePlatform();
// Installs platform (not owned) process-wide; nullptr restores Linux. Answers the platform installed
// before (nullptr for Linux), so a scope can put it back.
DrivePlatform* SetDrivePlatform(DrivePlatform* platform);

}  // namespace vesk
