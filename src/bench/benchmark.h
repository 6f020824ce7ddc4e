#pragma once

#include <cstdint>
#include <memory>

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

// What each test is asked to do. All zeros ({}) give an empty object fit only for loading.
struct BurstParameters {
  uint32_t maxBlock = 0;  // the block sizes, halved from maxBlock down to minBlock
  uint32_t minBlock = 0;
  uint32_t sleepMs = 0;   // the pause before each sample
  uint32_t preBytes = 0;  // the untimed transfers before each sample: their size and number
  uint32_t preCount = 0;
  uint32_t samples = 0;  // samples per block size
  uint32_t write = 0;    // 1 writes, 0 reads
};

struct CpuParameters {
  uint32_t idleMs = 0;  // the idle phase, then the phase under the reader's load
  uint32_t loadMs = 0;
  uint32_t readBlock = 0;  // the bytes of each of the reader's reads
};

struct DiskRwParameters {
  uint32_t write = 0;    // 1 writes, 0 reads
  uint32_t sampled = 0;  // 1: zones spread over the drive; 0: zones back to back over all of it
  uint32_t blockBytes = 0;
  uint32_t maxZones = 0;       // for the sampled layout
  uint32_t preBytes = 0;       // the untimed bytes at the start of each zone
  uint32_t measuredBytes = 0;  // the timed bytes of each zone
  uint32_t alignBytes = 0;     // 0: the zones' starts are not aligned
};

struct RAccessParameters {
  uint32_t samples = 0;
  uint32_t sequential = 0;  // 1: sectors 1, 2, 3 and so on; 0: pseudo-random sectors
};

std::unique_ptr<I_Benchmark> NewBurstBenchmark(const BurstParameters& parameters);
std::unique_ptr<I_Benchmark> NewCpuBenchmark(const CpuParameters& parameters);
std::unique_ptr<I_Benchmark> NewDiskRwBenchmark(const DiskRwParameters& parameters);
std::unique_ptr<I_Benchmark> NewRAccessBenchmark(const RAccessParameters& parameters);

}  // namespace vesk
