#pragma once

#include <cstdint>
#include <tuple>

#include "bench/benchmark.h"
#include "bench/workerbenchmark.h"

namespace vesk {

// The 32-byte stored result, in counter ticks.
struct RAccessResults {
  uint64_t frequency = 0;
  uint32_t maxTicks = 0;
  uint32_t minTicks = 0;
  uint32_t medianTicks = 0;
  uint32_t averageTicks = 0;  // the whole timed loop divided by the samples
  uint32_t deviationTicks = 0;
  uint32_t reserved = 0;

  template <class Self>
  static constexpr auto Fields(Self& r) {
    return std::tie(r.frequency, r.maxTicks, r.minTicks, r.medianTicks, r.averageTicks, r.deviationTicks,
                    r.reserved);
  }
};

inline constexpr uint32_t kRAccessResultsBytes = 32;

// Times single-sector reads at pseudo-random positions over the whole drive (or consecutive ones).
class RAccessBenchmark : public WorkerBenchmark {
 public:
  RAccessBenchmark();
  ~RAccessBenchmark() override;
  uint32_t GetResultCount() override;
  bool GetResult(uint32_t kind, uint32_t index, uint64_t* out) override;
  bool Save(I_VeskCollection* collection, const char* key) override;
  bool Load(I_VeskCollection* collection, const char* key) override;
  virtual void Init(uint32_t samples, uint32_t sequential);

 private:
  bool Prepare(I_VeskDevice* device) override;
  void Run() override;

  I_VeskDevice* device_ = nullptr;
  uint32_t samples_ = 0;
  uint32_t sequential_ = 0;
  RAccessResults results_;
};

}  // namespace vesk
