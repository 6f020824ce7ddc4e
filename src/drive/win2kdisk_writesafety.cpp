#include <cstring>

#include "drive/runlog.h"
#include "drive/win2kdisk_impl.h"
#include "platform/drivelayout.h"

namespace vesk {

DriveUse Win2kDisk::CurrentUse() {
  // Holding the disk exclusively ourselves means nothing else can have it mounted or claimed, but a
  // loop device can still be stacked on it.
  return openForWriting ? platform->ListedUse(drive, nullptr) : platform->InUse(drive);
}

int Win2kDisk::IsWritable() {
  int index = int(driveIndex);
  if (IsRemovable()) {
    LogPrint("写入介质 %d: 可移动设备", index);
    if (CurrentUse() == DriveUse::kNone) return 1;
    LogPrint("可写的介质 %d: 返回 false, 找到了有效分区", index);
    return 0;
  }

  // Old transfer data must not pass for partition entries.
  std::memset(ioBuffer.data(), 0, ioBufferSize);
  BlockGeometry geometry;
  int error;
  if (!QueryGeometry(&geometry, &error) ||
      ReadDriveLayout(*platform, deviceHandle, drive, geometry, CurrentUse(), ioBuffer.data(),
                      ioBufferSize) != 0) {
    LogPrint("写入介质 %d: IOCTL_DISK_GET_DRIVE_LAYOUT 错误", index);
    return 0;
  }

  LogPrint("写入介质 %d - PARTITION INFORMATION", index);
  const uint8_t* layout = static_cast<const uint8_t*>(ioBuffer.data());
  DriveLayoutHeader header;
  std::memcpy(&header, layout, sizeof header);
  uint32_t entries = LayoutEntriesWithin(header.partitionCount, ioBufferSize);
  bool used = false;
  for (uint32_t i = 0; i < entries; ++i) {
    PartitionInformation entry;
    std::memcpy(&entry, layout + kDriveLayoutEntriesOffset + size_t(i) * kPartitionInformationSize,
                sizeof entry);
    // Type 0 marks an empty entry. The loop goes on after a used one so that the log shows the
    // others too.
    if (entry.partitionType == 0) continue;
    used = true;
    LogPrint(" 分区 %d, 启动 %llu, 长度 %llu, 隐藏 %u, 类型 %u, 引导 %u, 识别 %u, 重写 %u", int(i),
             (unsigned long long)entry.startingOffset, (unsigned long long)entry.partitionLength,
             entry.hiddenSectors, unsigned(entry.partitionType), unsigned(entry.bootIndicator),
             unsigned(entry.recognizedPartition), unsigned(entry.rewritePartition));
  }
  if (used) {
    LogPrint("可写的介质 %d: 返回 false, 找到了有效分区", index);
    return 0;
  }
  LogPrint("可写的介质 %d: 返回 true", index);
  return 1;
}

int Win2kDisk::EnableWrite(int enable, uint32_t bytesPerSectorAsked, int reserved) {
  if (deviceHandle < 0 || enable == 0 || bytesPerSectorAsked != GetBytesPerSector() || reserved != 0 ||
      !ioBuffer.data())
    return 0;
  // Writes are only allowed while the disk is watched. The watch listens before the rule is applied,
  // so a use that appears after the rule looked is reported to it. An enabling that finds writes
  // enabled keeps the watch and what it found.
  const bool started = watchWrites && !watch.Watching();
  if (started && !watch.Start(platform, drive, driveIndex)) return 0;
  if (IsWritable() != 1) {
    if (started) watch.Stop();
    return 0;
  }
  writeEnabled = 1;
  return 1;
}

int Win2kDisk::DisableWrite() {
  writeEnabled = 0;
  watch.Stop();
  return 1;
}

}  // namespace vesk
