#pragma once

#include <array>
#include <cstdint>
#include <tuple>

#include "bench/benchmark.h"
#include "bench/workerbenchmark.h"

namespace vesk {

// The 40-byte stored record of one block size; entry 0 holds the burst figure.
struct BurstEntry {
  uint64_t frequency = 0;  // 0: no result
  uint32_t blockBytes = 0;
  uint32_t bytesPerSector = 0;
  uint32_t minTicks = 0;
  uint32_t maxTicks = 0;
  uint32_t medianTicks = 0;
  uint32_t averageTicks = 0;
  uint32_t deviationTicks = 0;
  uint32_t reserved = 0;

  template <class Self>
  static constexpr auto Fields(Self& e) {
    return std::tie(e.frequency, e.blockBytes, e.bytesPerSector, e.minTicks, e.maxTicks, e.medianTicks,
                    e.averageTicks, e.deviationTicks, e.reserved);
  }
};

inline constexpr uint32_t kBurstEntryCount = 32;
inline constexpr uint32_t kBurstBlockBytes = kBurstEntryCount * 40;

// Times single transfers of block sizes halving from maxBlock down to minBlock, each after untimed
// transfers that it directly follows, and derives the burst rate from the fastest samples of
// neighbouring block sizes.
class BurstBenchmark : public WorkerBenchmark {
 public:
  BurstBenchmark();
  ~BurstBenchmark() override;
  uint32_t GetResultCount() override;
  bool GetResult(uint32_t kind, uint32_t index, uint64_t* out) override;
  bool Save(I_VeskCollection* collection, const char* key) override;
  bool Load(I_VeskCollection* collection, const char* key) override;
  virtual void Init(uint32_t maxBlock, uint32_t minBlock, uint32_t sleepMs, uint32_t preBytes,
                    uint32_t preCount, uint32_t samples, uint32_t write);

 private:
  bool Prepare(I_VeskDevice* device) override;
  void Run() override;
  bool MeasureBlockSize(uint32_t n, uint32_t blockBytes, BurstEntry& entry);
  bool Transfer(uint64_t sector, uint32_t count);
  void ComputeBurstFigure();

  I_VeskDevice* device_ = nullptr;
  uint32_t maxBlock_ = 0;
  uint32_t minBlock_ = 0;
  uint32_t sleepMs_ = 0;
  uint32_t preBytes_ = 0;
  uint32_t preCount_ = 0;
  uint32_t samples_ = 0;
  uint32_t write_ = 0;
  std::array<BurstEntry, kBurstEntryCount> entries_{};
  uint64_t currentSector_ = 128;
  uint32_t bytesPerSector_ = 0;
  uint64_t frequency_ = 0;
};

}  // namespace vesk
