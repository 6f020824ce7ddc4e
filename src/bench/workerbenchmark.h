#pragma once

#include <cstdint>
#include <optional>

#include "bench/benchmark.h"
#include "bench/workercontrol.h"
#include "drive/catchladder.h"
#include "platform/priority.h"

namespace vesk {

// What the benchmarks share around their own algorithm: Start launches one worker thread that runs
// Run inside the thread frame, where an exception is logged under the benchmark's tags and ends the
// test as failed; Cancel, the state, and progress counted in steps. Each benchmark's destructor calls
// JoinWorker first, so that its worker has ended before the members it uses go.
class WorkerBenchmark : public I_Benchmark {
 public:
  ~WorkerBenchmark() override;
  void Start(I_VeskDevice* device) final;
  void Cancel() final;
  uint32_t GetState() override;
  // The steps done of the total, in whole percent.
  int32_t GetProgress() override;

 protected:
  // workerPriority: the level the worker runs at, from before the frame until it has set done.
  explicit WorkerBenchmark(const ExceptionTags& tags, std::optional<Priority> workerPriority = std::nullopt);
  void JoinWorker() { control_.worker.Join(); }
  // Called by Start when no worker runs: checks the parameters and the drive and readies the run.
  // false when the worker is not to start; a refused run ends with control_.Finish.
  virtual bool Prepare(I_VeskDevice* device) = 0;
  // The test, on the worker thread; it ends with control_.Finish.
  virtual void Run() = 0;

  WorkerControl control_;

 private:
  static int WorkerEntry(void* self);

  ExceptionTags tags_;
  std::optional<Priority> workerPriority_;
};

}  // namespace vesk
