#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/deviceevents.h"
#include "platform/drivecatalogue.h"
#include "platform/driveplatform.h"
#include "platform/threadstart.h"

namespace vesk {

// Watches a disk that is being written for a use appearing: a thread of its own checks the uses the
// kernel lists (mounts, swap, holders, loop devices over the disk or a partition) on every
// block-device event and at least once a second. The exclusive open that the writes go through
// keeps the kernel from mounting or claiming the disk itself, but not from stacking a loop device on
// it, which can then be mounted. Once a use is found it stays found until Stop.
class DriveWatch {
 public:
  DriveWatch() = default;
  ~DriveWatch() { Stop(); }
  DriveWatch(const DriveWatch&) = delete;
  DriveWatch& operator=(const DriveWatch&) = delete;

  // Watches drive (drive number index in the run log's line); false when no watch could be started,
  // and then nothing watches.
  bool Start(DrivePlatform* platform, const CatalogueEntry& drive, uint32_t index);
  // Ends the watch promptly and joins its thread; nothing while none runs.
  void Stop();
  bool Watching() const { return thread_.Started(); }
  // The only part of the watch that a transfer meets: one atomic read.
  bool InUse() const { return inUse_.load(std::memory_order_acquire); }

 private:
  static int Run(void* watch);
  void Watch();

  DrivePlatform* platform_ = nullptr;
  CatalogueEntry drive_;
  uint32_t index_ = 0;
  std::unique_ptr<DeviceEvents> events_;
  std::atomic<bool> inUse_{false};
  WorkerThread thread_;
};

}  // namespace vesk
