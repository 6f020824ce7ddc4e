#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/drivewatch.h"
#include "drive/eventlog.h"
#include "drive/vesk_device.h"
#include "platform/drivecatalogue.h"
#include "platform/driveplatform.h"
#include "platform/lockedmemory.h"

namespace vesk {

// The live physical drive: drive n of the drive catalogue, read and written in timed transfers
// through one locked I/O buffer. Its identification operations live in win2kdisk_identity.cpp.
class Win2kDisk final : public I_VeskDevice {
 public:
  Win2kDisk() = default;
  ~Win2kDisk() override;
  Win2kDisk(const Win2kDisk&) = delete;
  Win2kDisk& operator=(const Win2kDisk&) = delete;

  int Open(uint32_t driveNumber, I_VeskEventLog* log, uint32_t bufferSize);
  void Close();

  int IsRemovable() override;
  int GetReservedFlagA() override { return 1; }
  const char* GetDescription() override;
  const char* GetDriveLetters() override;
  uint32_t GetBusType() override;
  int HasMedia() override { return GetSectorCount() != 0; }
  int GetReservedFlagB() override { return 1; }
  int IsWritable() override;
  int GetReservedFlagC() override { return 1; }
  uint32_t GetBytesPerSector() override;
  uint64_t GetSectorCount() override;
  uint64_t GetReservedValue(int) override { return 0; }
  int ReservedOperationA() override { return 1; }
  int ReservedOperationB() override { return 1; }
  int ReadSectors(uint64_t sector, uint32_t count, void* destination) override;
  int WriteSectors(uint64_t sector, uint32_t count, const void* source) override;
  int EnableWrite(int enable, uint32_t bytesPerSectorAsked, int reserved) override;
  int DisableWrite() override;
  int FlushCache() override;
  int SaveToCollection(I_VeskCollection* collection, const char* keyPrefix) override;

  // The catalogue entry opened (empty while closed).
  const CatalogueEntry& Drive() const { return drive; }
  bool IsOpen() const { return deviceHandle >= 0; }
  // How often a transfer had to move the file pointer, i.e. did not start at nextSector.
  uint64_t SeekCount() const { return seekCount; }
  uint64_t NextSector() const { return nextSector; }
  void* IoBuffer() const { return ioBuffer.data(); }
  // Writes without watching the disk for a use appearing: only to measure what the watch costs.
  void WriteUnwatchedForMeasuring() { watchWrites = false; }

 private:
  // Identification (win2kdisk_identity.cpp): the one-time dump of all disks at the first opening
  // in the process, and the descriptors, device dump and drive letters of the drive just opened.
  void WriteDiskDumpOnce();
  // Fills the adapter and device descriptors of the open drive.
  void QueryDescriptors();
  // Writes the dump of the open drive into the run log, up to its geometry line and "-".
  void DumpInfo();
  void ReleaseIdentification();

  // The geometry request; false when it failed (errno in *error).
  bool QueryGeometry(BlockGeometry* geometry, int* error);
  // Sector size and buffer bound of a transfer, then where it starts; false refuses it untouched.
  bool SizeTransfer(uint32_t count, size_t* bytes);
  bool PositionTransfer(uint64_t sector, uint64_t* offset);
  // What holds the disk, as the write-safety rule sees it.
  DriveUse CurrentUse();
  // The disk reopened read-write and exclusively, at the first write (of no sectors or of data).
  int OpenForWriting();
  void LogWriteError(int error, uint64_t sector, uint32_t count);
  void Record(uint8_t type, uint32_t count, uint64_t sector, uint64_t start, int failed);

  uint32_t writeEnabled = 0;
  uint32_t driveIndex = 0;
  uint32_t ioBufferSize = 0;
  I_VeskEventLog* eventLog = nullptr;
  char descriptionText[1024] = {};
  char driveLetters[1024] = {};
  std::string hardwareId;
  std::string devicePath;
  int deviceHandle = -1;
  uint32_t bytesPerSector = 0;
  uint64_t nextSector = 0;
  LockedMemory ioBuffer;
  std::vector<uint8_t> deviceDescriptor;
  uint32_t deviceDescriptorSize = 0;
  std::vector<uint8_t> adapterDescriptor;

  DrivePlatform* platform = nullptr;
  CatalogueEntry drive;
  bool removable = false;
  bool openForWriting = false;
  uint64_t seekCount = 0;
  // Runs while writes are enabled; a use it finds refuses every later write.
  DriveWatch watch;
  bool watchWrites = true;
};

}  // namespace vesk
