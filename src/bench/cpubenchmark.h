#pragma once

#include <atomic>
#include <cstdint>
#include <tuple>

#include "bench/benchmark.h"
#include "bench/workerbenchmark.h"

namespace vesk {

// The 40-byte stored result: processor loads in tenths of a percent.
struct CpuResults {
  int32_t idleMax = 0;
  int32_t idleMin = 0;
  int32_t idleMedian = 0;
  int32_t idleAverage = 0;
  int32_t idleDeviation = 0;
  int32_t loadMax = 0;
  int32_t loadMin = 0;
  int32_t loadMedian = 0;
  int32_t loadAverage = 0;
  int32_t loadDeviation = 0;

  template <class Self>
  static constexpr auto Fields(Self& r) {
    return std::tie(r.idleMax, r.idleMin, r.idleMedian, r.idleAverage, r.idleDeviation, r.loadMax, r.loadMin,
                    r.loadMedian, r.loadAverage, r.loadDeviation);
  }
};

inline constexpr uint32_t kCpuResultsBytes = 40;

// Samples the machine's processor load once a second, first idle, then while a reader thread reads
// the drive from its start to its end and around again.
class CpuBenchmark : public WorkerBenchmark {
 public:
  CpuBenchmark();
  ~CpuBenchmark() override;
  uint32_t GetResultCount() override;
  bool GetResult(uint32_t kind, uint32_t index, uint64_t* out) override;
  // The time since Start against the planned duration.
  int32_t GetProgress() override;
  bool Save(I_VeskCollection* collection, const char* key) override;
  bool Load(I_VeskCollection* collection, const char* key) override;
  virtual void Init(uint32_t idleMs, uint32_t loadMs, uint32_t readBlock);

 private:
  static int ReadThreadHelper(void* self);
  bool Prepare(I_VeskDevice* device) override;
  void Run() override;
  void ReadLoop();
  // Runs the loaded phase beside the reader; false when the reader failed or the load was unreadable.
  bool RunLoadedPhase(uint32_t loadCount, float* values);

  I_VeskDevice* device_ = nullptr;
  uint32_t readBlock_ = 0;
  uint32_t idleMs_ = 0;
  uint32_t loadMs_ = 0;
  std::atomic<uint32_t> readerRunning_{0};
  uint32_t startTick_ = 0;
  uint32_t endTick_ = 0;
  bool started_ = false;  // GetProgress answers 0 until Start has read the clock
  CpuResults results_;
  // The reader's own end, kept apart from the test's: only the test's worker publishes a final
  // state, after it has joined the reader, so the next test never shares the drive with it.
  std::atomic<uint32_t> readerState_{kRunning};
  std::atomic<uint32_t> readerEnded_{0};
  WorkerThread reader_;
};

}  // namespace vesk
