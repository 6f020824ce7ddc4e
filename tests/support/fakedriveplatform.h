#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/driveplatform.h"
#include "support/fakeclock.h"

namespace vesk::testing {

// A scripted disk of the fake platform. Its bytes are content, zeros beyond it; writes within the
// first 256 MiB are kept there.
struct FakeDisk {
  std::string name;  // "sda", "sdb", ... in catalogue order unless set
  uint64_t sizeBytes = 64ull << 20;
  uint32_t sectorSize = 512;
  bool removable = false;
  std::vector<uint8_t> content;
  std::vector<KernelPartition> partitions;
  DriveUse use = DriveUse::kNone;
  // The device that ListedUse names while the disk is in use; the disk's own path unless set.
  std::string user;
  DiskSignature signature = DiskSignature::kNone;
  // Errors injected (errno values; 0: the call succeeds).
  int openError = 0;
  int openForWritingError = 0;
  int geometryError = 0;
  int readError = 0;
  int writeError = 0;
  int flushError = 0;
  int signatureError = 0;
  // Time the calls take on the attached clock (its ticks).
  uint64_t openForWritingTicks = 0;
  uint64_t writeTicks = 0;
};

struct FakeCall {
  enum Kind {
    kOpenForReading,
    kOpenForWriting,
    kClose,
    kRead,
    kWrite,
    kGeometry,
    kFlush,
    kInUse,
    kListedUse,
    kSignature
  };
  Kind kind;
  std::string drive;
  uint64_t offset = 0;
  size_t bytes = 0;
};

// The drive platform of unit tests: a catalogue of scripted disks and a record of every call.
// Installed process-wide for its lifetime, so NewWin2kDisk opens its disks; the platform it
// replaced is put back at its end. Its calls may come from several threads (a drive's watch runs
// beside its transfers); change a disk through Disk() only while no drive has writes enabled, and
// through SetUse at any time.
class FakeDrivePlatform final : public DrivePlatform {
 public:
  FakeDrivePlatform();
  ~FakeDrivePlatform() override;
  FakeDrivePlatform(const FakeDrivePlatform&) = delete;
  FakeDrivePlatform& operator=(const FakeDrivePlatform&) = delete;

  // Appends a disk to the catalogue (drive number = its position); the reference stays valid.
  // Unless set, deviceNumber is makedev(8, 16 * n) and diskseq n + 1.
  FakeDisk& AddDisk(FakeDisk disk = {}, uint64_t deviceNumber = 0, uint64_t diskseq = 0);
  FakeDisk& Disk(size_t number) { return disks_[number].disk; }

  // The clock that the disks' scripted call times advance (none: calls take no time).
  void AttachClock(FakeClock* clock) { clock_ = clock; }

  std::vector<FakeCall> Calls() const;
  size_t CountCalls(FakeCall::Kind kind) const;
  void ClearCalls();
  // Handles opened and not yet closed.
  size_t OpenHandles() const;

  // A use of disk number appearing or ending while drives may be watching it.
  void SetUse(size_t number, DriveUse use, const std::string& user = "");
  // Reports a block-device event to every watch (DeviceEvents::Wait answers kEvent).
  void SendDeviceEvent();
  // WatchDevices answers null (no watch can be made) while this is set.
  void RefuseWatches(bool refuse);
  // Watches made and not yet deleted.
  size_t OpenWatches() const;

  std::vector<CatalogueEntry> Catalogue() override;
  int OpenForReading(const CatalogueEntry& drive, int* handle) override;
  int OpenForWriting(const CatalogueEntry& drive, int* handle) override;
  void Close(int handle) override;
  int Read(int handle, void* buffer, size_t bytes, uint64_t offset) override;
  int Write(int handle, const void* buffer, size_t bytes, uint64_t offset) override;
  int Geometry(int handle, BlockGeometry* geometry) override;
  int FlushCache(int handle, const CatalogueEntry& drive) override;
  bool Removable(const CatalogueEntry& drive) override;
  std::vector<KernelPartition> Partitions(const CatalogueEntry& drive) override;
  DriveUse InUse(const CatalogueEntry& drive) override;
  DriveUse ListedUse(const CatalogueEntry& drive, std::string* user) override;
  std::unique_ptr<DeviceEvents> WatchDevices() override;
  int Signature(const CatalogueEntry& drive, DiskSignature* signature) override;

 private:
  struct Slot {
    FakeDisk disk;
    CatalogueEntry entry;
  };
  struct Handle {
    size_t disk;
    bool writable;
  };
  // What the watches share with the platform; it outlives neither.
  struct Events {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t sent = 0;
    size_t watches = 0;
  };
  class Watch;

  Slot* Find(const CatalogueEntry& drive);
  int Opened(const CatalogueEntry& drive, bool writable, int* handle);
  void Spend(uint64_t ticks);

  mutable std::mutex lock_;  // over everything below
  std::shared_ptr<Events> events_ = std::make_shared<Events>();
  bool refuseWatches_ = false;
  std::deque<Slot> disks_;
  std::map<int, Handle> handles_;
  std::vector<FakeCall> calls_;
  int nextHandle_ = 3;
  DrivePlatform* replaced_ = nullptr;
  FakeClock* clock_ = nullptr;
};

}  // namespace vesk::testing
