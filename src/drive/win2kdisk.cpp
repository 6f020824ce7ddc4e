#include "drive/win2kdisk.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "drive/devicedump.h"
#include "drive/runlog.h"
#include "drive/win2kdisk_impl.h"
#include "platform/clock.h"

namespace vesk {
namespace {

constexpr uint64_t kLargestOffset = uint64_t(INT64_MAX);

}  // namespace

std::unique_ptr<I_VeskDevice> NewWin2kDisk(uint32_t driveNumber, I_VeskEventLog* eventLog,
                                           uint32_t ioBufferBytes) {
  auto disk = std::make_unique<Win2kDisk>();
  if (!disk->Open(driveNumber, eventLog, ioBufferBytes)) return nullptr;
  return disk;
}

bool OpenedDriveIdentity(I_VeskDevice* device, DriveIdentity* identity) {
  Win2kDisk* disk = dynamic_cast<Win2kDisk*>(device);
  if (!disk || !disk->IsOpen()) return false;
  *identity = disk->Drive();
  return true;
}

Win2kDisk::~Win2kDisk() {
  Close();
}

int Win2kDisk::Open(uint32_t driveNumber, I_VeskEventLog* log, uint32_t bufferSize) {
  if (!ioBuffer.data() || ioBuffer.size() < bufferSize) {
    ioBuffer.Free();
    ioBufferSize = bufferSize;
    if (!ioBuffer.Allocate(bufferSize)) {
      LogPrint("** 错误分配 i/o 缓冲区 %u", unsigned(ioBuffer.error()));
    } else if (!ioBuffer.Locked()) {
      LogPrint("** 错误锁定 i/o 缓冲区 %u", unsigned(ioBuffer.error()));
    }
  }
  if (!ioBuffer.data()) return 0;
  eventLog = log;
  WriteDiskDumpOnce();
  Close();

  driveIndex = driveNumber;
  platform = &TheDrivePlatform();
  std::vector<CatalogueEntry> catalogue = platform->Catalogue();
  if (driveNumber >= catalogue.size()) return 0;
  drive = catalogue[driveNumber];
  devicePath = drive.devicePath;
  int handle = -1;
  if (platform->OpenForReading(drive, &handle) != 0) return 0;
  deviceHandle = handle;

  char id[64];
  std::snprintf(id, sizeof id, "物理设备 %d", int(driveNumber));
  hardwareId = id;
  removable = platform->Removable(drive);
  QueryDescriptors();
  DumpInfo();
  GetDriveLetters();
  return 1;
}

void Win2kDisk::Close() {
  watch.Stop();
  if (deviceHandle >= 0) platform->Close(deviceHandle);
  deviceHandle = -1;
  ReleaseIdentification();
  hardwareId.clear();
  devicePath.clear();
  writeEnabled = 0;
  nextSector = 0;
  bytesPerSector = 0;
  drive = CatalogueEntry{};
  removable = false;
  openForWriting = false;
}

int Win2kDisk::IsRemovable() {
  return removable ? 1 : 0;
}

bool Win2kDisk::QueryGeometry(BlockGeometry* geometry, int* error) {
  *error = deviceHandle >= 0 ? platform->Geometry(deviceHandle, geometry) : EBADF;
  return *error == 0;
}

uint32_t Win2kDisk::GetBytesPerSector() {
  BlockGeometry geometry;
  int error;
  if (!QueryGeometry(&geometry, &error)) {
    LogPrint("介质块大小 %d: 错误 IOCTL_DISK_GET_DRIVE_GEOMETRY", int(driveIndex));
    return 0;
  }
  LogGeometryLine(driveIndex, geometry.sizeBytes, geometry.logicalSectorSize, removable);
  return geometry.logicalSectorSize;
}

uint64_t Win2kDisk::GetSectorCount() {
  BlockGeometry geometry;
  int error;
  if (!QueryGeometry(&geometry, &error)) return 0;
  return geometry.sizeBytes / geometry.logicalSectorSize;
}

bool Win2kDisk::SizeTransfer(uint32_t count, size_t* bytes) {
  if (bytesPerSector == 0) bytesPerSector = GetBytesPerSector();
  if (bytesPerSector == 0) return false;
  // The product is taken in 64 bits: 8388608 sectors of 512 bytes are 2^32 bytes, which would wrap
  // to 0 in 32 bits and pass the bound.
  uint64_t length = uint64_t(count) * bytesPerSector;
  if (length > ioBufferSize) return false;
  *bytes = size_t(length);
  return true;
}

// Runs after SizeTransfer, which makes bytesPerSector non-zero for the division. With 512-byte
// sectors the last sector accepted is 2^54 - 1; dividing the limit tests this without overflowing
// a product.
bool Win2kDisk::PositionTransfer(uint64_t sector, uint64_t* offset) {
  // A position the file offset cannot hold is a failed seek.
  if (sector > kLargestOffset / bytesPerSector) return false;
  *offset = sector * bytesPerSector;
  // pread takes the offset with every call; a transfer that does not continue where the last one
  // ended is the one that moves the drive's position.
  if (sector != nextSector) ++seekCount;
  return true;
}

void Win2kDisk::Record(uint8_t type, uint32_t count, uint64_t sector, uint64_t start, int failed) {
  uint64_t end = TheClock().Counter();
  eventLog->AddIoEvent(uint8_t(driveIndex), type, uint16_t(count), sector, start, end, failed);
}

int Win2kDisk::ReadSectors(uint64_t sector, uint32_t count, void* destination) {
  if (deviceHandle < 0) return 0;
  uint64_t offset;
  size_t bytes;
  if (!SizeTransfer(count, &bytes) || !PositionTransfer(sector, &offset)) return 0;
  uint64_t start = eventLog ? TheClock().Counter() : 0;
  int error = platform->Read(deviceHandle, ioBuffer.data(), bytes, offset);
  if (eventLog) Record(kEventRead, count, sector, start, error != 0);
  if (error != 0) {
    LogPrint("读取 %u: 错误 %u 扇区 %llu 计数 %u", unsigned(driveIndex), unsigned(error),
             (unsigned long long)sector, unsigned(count));
    return 0;
  }
  // Moves on success alone. After 128 sectors read at 0 it is 128: a transfer at 128 adds no seek,
  // one at 0 does.
  nextSector = sector + count;
  if (destination) std::memcpy(destination, ioBuffer.data(), bytes);
  return 1;
}

int Win2kDisk::OpenForWriting() {
  int handle = -1;
  // The reading handle is closed once the new one exists, so a refused reopen leaves reads
  // working.
  if (int error = platform->OpenForWriting(drive, &handle)) return error;
  platform->Close(deviceHandle);
  deviceHandle = handle;
  openForWriting = true;
  return 0;
}

void Win2kDisk::LogWriteError(int error, uint64_t sector, uint32_t count) {
  LogPrint("写入 %u: 错误 %u 扇区 %llu 计数 %u", unsigned(driveIndex), unsigned(error),
           (unsigned long long)sector, unsigned(count));
}

int Win2kDisk::WriteSectors(uint64_t sector, uint32_t count, const void* source) {
  if (deviceHandle < 0 || !writeEnabled) return 0;
  uint64_t offset = 0;
  size_t bytes;
  if (!SizeTransfer(count, &bytes)) return 0;
  if (count != 0 && !PositionTransfer(sector, &offset)) return 0;
  // A disk that came into use since writes were enabled is not written again. The exclusive
  // reopen takes as long as an open does: a write test makes it with its untimed write of no
  // sectors, which callers make to learn whether writes are enabled.
  int error = watch.InUse() ? EBUSY : openForWriting ? 0 : OpenForWriting();
  if (count == 0) {
    if (error != 0) LogWriteError(error, sector, count);
    return error == 0;
  }
  uint64_t start = eventLog ? TheClock().Counter() : 0;
  if (error == 0) {
    if (source && source != ioBuffer.data()) std::memcpy(ioBuffer.data(), source, bytes);
    error = platform->Write(deviceHandle, ioBuffer.data(), bytes, offset);
  }
  if (eventLog) Record(kEventWrite, count, sector, start, error != 0);
  if (error != 0) {
    LogWriteError(error, sector, count);
    return 0;
  }
  nextSector = sector + count;
  return 1;
}

int Win2kDisk::FlushCache() {
  uint64_t start = eventLog ? TheClock().Counter() : 0;
  int error = deviceHandle >= 0 ? platform->FlushCache(deviceHandle, drive) : EBADF;
  if (eventLog) Record(kEventFlush, 0, 0, start, error != 0);
  if (error != 0) {
    LogPrint("刷新 %d: 失败错误 %u", int(driveIndex), unsigned(error));
    return 0;
  }
  return 1;
}

}  // namespace vesk
