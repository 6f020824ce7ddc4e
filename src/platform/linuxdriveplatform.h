/*
 * Reaches drives by name or by open descriptor: the calls that answer int return 0 or an errno,
 * and the opened handle goes to the transfer calls until Close.
 */
#pragma once

#include "platform/driveplatform.h"

namespace vesk {

// Block devices through file descriptors, sysfs and procfs.
class LinuxDrivePlatform final : public DrivePlatform {
 public:
  std::vector<CatalogueEntry> Catalogue() override;
  int OpenForReading(const CatalogueEntry& drive, int* handle) override;
  int OpenForWriting(const CatalogueEntry& drive, int* handle) override;
  void Close(int handle) override;
  // A transfer shorter than bytes counts as EIO. Handles from both open calls use O_DIRECT, so
  // buffer, size and offset must be suitably aligned.
  int Read(int handle, void* buffer, size_t bytes, uint64_t offset) override;
  int Write(int handle, const void* buffer, size_t bytes, uint64_t offset) override;
  int Geometry(int handle, BlockGeometry* geometry) override;
  int FlushCache(int handle, const CatalogueEntry& drive) override;
  bool Removable(const CatalogueEntry& drive) override;
  std::vector<KernelPartition> Partitions(const CatalogueEntry& drive) override;
  DriveUse InUse(const CatalogueEntry& drive) override;
  // Checks mounts, swap, holders, then loop devices; the first match wins.
  DriveUse ListedUse(const CatalogueEntry& drive, std::string* user) override;
  std::unique_ptr<DeviceEvents> WatchDevices() override;
  int Signature(const CatalogueEntry& drive, DiskSignature* signature) override;
};

}  // namespace vesk
