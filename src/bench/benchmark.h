#pragma once

#include <cstdint>

namespace vesk {

class I_VeskDevice;
class I_VeskCollection;

enum BenchState : uint32_t {
  kRunning = 0,
  kDone = 1,
  kCancelled = 2,
  kFailed = 3,
  kNoMedia = 4,
  kBadParameters = 5,
  kWriteNotEnabled = 6,
};

enum ResultKind : uint32_t {
  kPosition = 0,
  kMaximum = 1,
  kMinimum = 2,
  kAverage = 3,
  kMedian = 4,
  kStdDeviation = 5,
};

// One test of a drive, run on its own worker thread and polled from the user-interface thread.
// Deleting a benchmark waits for its worker threads to end.
class I_Benchmark {
 public:
  virtual ~I_Benchmark() = default;
  virtual void Start(I_VeskDevice* device) = 0;
  virtual void Cancel() = 0;
  virtual uint32_t GetState() = 0;
  virtual uint32_t GetResultCount() = 0;
  virtual bool GetResult(uint32_t kind, uint32_t index, uint64_t* out) = 0;
  virtual int32_t GetProgress() = 0;
  // key null: the class's default key.
  virtual bool Save(I_VeskCollection* collection, const char* key) = 0;
  virtual bool Load(I_VeskCollection* collection, const char* key) = 0;
};

I_Benchmark* NewBurstBenchmark(uint32_t maxBlock, uint32_t minBlock, uint32_t sleepMs, uint32_t preBytes,
                               uint32_t preCount, uint32_t samples, uint32_t write);
I_Benchmark* NewCpuBenchmark(uint32_t idleMs, uint32_t loadMs, uint32_t readBlock);
I_Benchmark* NewDiskRwBenchmark(uint32_t write, uint32_t sampled, uint32_t blockBytes, uint32_t maxZones,
                                uint32_t preBytes, uint32_t measuredBytes, uint32_t alignBytes);
I_Benchmark* NewRAccessBenchmark(uint32_t samples, uint32_t sequential);

}  // namespace vesk
