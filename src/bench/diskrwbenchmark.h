#pragma once

#include <atomic>
#include <cstdint>
#include <tuple>
#include <vector>

#include "bench/benchmark.h"
#include "bench/workerbenchmark.h"
#include "bench/zonelayout.h"

namespace vesk {

// The 32-byte stored result of one zone; rates in bytes per second.
struct ZoneRecord {
  uint64_t startOffset = 0;
  uint32_t maxRate = 0;
  uint32_t minRate = 0;
  uint32_t medianRate = 0;
  uint32_t zoneRate = 0;
  uint32_t deviationRate = 0;
  uint32_t reserved = 0;

  template <class Self>
  static constexpr auto Fields(Self& z) {
    return std::tie(z.startOffset, z.maxRate, z.minRate, z.medianRate, z.zoneRate, z.deviationRate,
                    z.reserved);
  }
};

inline constexpr uint32_t kZoneRecordBytes = 32;

// A zone's rates at full width, stored beside the zone records (under their key and ",RATES64")
// only when some rate does not fit its 32-bit field.
struct ZoneRates64 {
  uint64_t maxRate = 0;
  uint64_t minRate = 0;
  uint64_t medianRate = 0;
  uint64_t zoneRate = 0;
  uint64_t deviationRate = 0;

  template <class Self>
  static constexpr auto Fields(Self& z) {
    return std::tie(z.maxRate, z.minRate, z.medianRate, z.zoneRate, z.deviationRate);
  }
};

inline constexpr uint32_t kZoneRates64Bytes = 40;

// Measures the sustained transfer rate zone by zone, reading or writing.
class DiskRwBenchmark : public WorkerBenchmark {
 public:
  DiskRwBenchmark();
  ~DiskRwBenchmark() override;
  // Running until done is set, whatever the state says before.
  uint32_t GetState() override;
  uint32_t GetResultCount() override;
  bool GetResult(uint32_t kind, uint32_t index, uint64_t* out) override;
  // By zones when there are several, else by transfers; rounded.
  int32_t GetProgress() override;
  bool Save(I_VeskCollection* collection, const char* key) override;
  bool Load(I_VeskCollection* collection, const char* key) override;
  void Init(uint32_t write, uint32_t sampled, uint32_t blockBytes, uint32_t maxZones, uint32_t preBytes,
            uint32_t measuredBytes, uint32_t alignBytes);

 private:
  bool Prepare(I_VeskDevice* device) override;
  void Run() override;
  // Refuses a drive or parameters the test cannot run with; true when Start may go on.
  bool CheckStart();
  // Lay out the zones, spread at equal spacing or back to back over the drive; false when the
  // drive cannot hold them, the test then refused.
  bool SetupSampledZones();
  bool SetupContiguousZones();
  ZoneLayoutRequest ZoneRequest(bool sampled) const;
  bool RefuseZones();
  void KeepZones(const ZoneLayout& layout);
  bool Transfer(uint64_t sector, uint32_t sectors);
  // Counts a finished transfer; false when the run must stop, with stopState_ saying why.
  bool Continue(bool transferred);
  // True when some zone's rate does not fit its 32-bit field.
  bool NeedsRates64() const;

  I_VeskDevice* device_ = nullptr;
  uint32_t write_ = 0;
  uint32_t sampled_ = 1;
  uint32_t maxZones_ = 64;
  uint32_t blockBytes_ = 65536;
  uint32_t preBytes_ = 2097152;
  uint32_t zoneBytes_ = 8388608;  // written into the saved key and text only
  uint32_t measuredBytes_ = 6291456;
  uint32_t alignBytes_ = 0;
  uint32_t bytesPerSector_ = 0;
  uint64_t sectorCount_ = 0;
  std::vector<ZoneRecord> zones_;
  std::vector<ZoneRates64> rates64_;  // one for each zone; what GetResult answers
  std::atomic<uint32_t> zonesDone_{0};
  uint32_t stopState_ = kFailed;
};

}  // namespace vesk
