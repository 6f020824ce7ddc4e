#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drive/vesk_device.h"

namespace vesk::testing {

class FakeClock;

// A drive for unit tests, implementing I_VeskDevice without any device behind it.
//
// - Geometry is scripted (sector count, sector size; a count of 0 is a drive without medium).
// - Every ReadSectors and WriteSectors call is one transfer, numbered from 0 in call order (the
//   zero-sector write a write test makes to probe the drive counts too). FlushCache is not a
//   transfer. A transfer that reaches past the last sector fails, as does a write while the drive
//   is not writable (EnableWrite or SetWritable make it so).
// - With a FakeClock attached, every transfer advances it by its latency: a constant, or a function
//   of the call, so a test can give each block size or sector its own time.
// - Scripted events: FailTransfer(k) makes transfer k fail; At(k, action) runs an action inside
//   transfer k before it completes (cancel a benchmark, throw an exception, look at a state).
// - Every call is logged (Calls) and can be watched as it happens (SetWatcher). All of this is safe
//   to use from the benchmark's worker threads while the test thread reads the log.
class FakeDrive final : public I_VeskDevice {
 public:
  enum class Op { kRead, kWrite, kFlush };
  struct Call {
    Op op;
    uint64_t sector;
    uint32_t count;
    uint64_t transfer;  // its number; flushes carry the number the next transfer will get
    bool ok;
  };

  explicit FakeDrive(uint64_t sectorCount = 2000000, uint32_t bytesPerSector = 512);

  void SetGeometry(uint64_t sectorCount, uint32_t bytesPerSector);
  void SetDescription(std::string description) { description_ = std::move(description); }
  void SetRemovable(bool removable) { removable_ = removable; }
  void SetBusType(uint32_t busType) { busType_ = busType; }
  void SetWritable(bool writable);

  void AttachClock(FakeClock* clock) { clock_ = clock; }
  void SetLatency(uint64_t ticks);
  void SetLatency(std::function<uint64_t(const Call&)> latency);

  void FailTransfer(uint64_t transfer);
  void At(uint64_t transfer, std::function<void()> action);
  void SetWatcher(std::function<void(const Call&)> watcher);

  std::vector<Call> Calls() const;
  uint64_t Transfers() const;
  uint32_t Flushes() const;

  // I_VeskDevice
  int IsRemovable() override { return removable_; }
  int GetReservedFlagA() override { return 0; }
  const char* GetDescription() override { return description_.c_str(); }
  const char* GetDriveLetters() override { return ""; }
  uint32_t GetBusType() override { return busType_; }
  int HasMedia() override { return sectorCount_ != 0; }
  int GetReservedFlagB() override { return 0; }
  int IsWritable() override;
  int GetReservedFlagC() override { return 0; }
  uint32_t GetBytesPerSector() override { return bytesPerSector_; }
  uint64_t GetSectorCount() override { return sectorCount_; }
  uint64_t GetReservedValue(int) override { return 0; }
  int ReservedOperationA() override { return 0; }
  int ReservedOperationB() override { return 0; }
  int ReadSectors(uint64_t sector, uint32_t count, void* destination) override;
  int WriteSectors(uint64_t sector, uint32_t count, const void* source) override;
  int EnableWrite(int enable, uint32_t bytesPerSector, int reserved) override;
  int DisableWrite() override;
  int FlushCache() override;
  int SaveToCollection(I_VeskCollection*, const char*) override { return 1; }

 private:
  int Transfer(Op op, uint64_t sector, uint32_t count);

  uint64_t sectorCount_;
  uint32_t bytesPerSector_;
  std::string description_ = "FakeDrive";
  bool removable_ = false;
  uint32_t busType_ = 11;
  FakeClock* clock_ = nullptr;
  std::function<uint64_t(const Call&)> latency_;

  mutable std::mutex mutex_;
  bool writable_ = false;
  uint64_t transfers_ = 0;
  uint32_t flushes_ = 0;
  std::map<uint64_t, bool> failures_;
  std::map<uint64_t, std::function<void()>> actions_;
  std::function<void(const Call&)> watcher_;
  std::vector<Call> calls_;
};

}  // namespace vesk::testing
