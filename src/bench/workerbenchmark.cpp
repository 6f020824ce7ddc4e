#include "bench/workerbenchmark.h"

#include "bench/threadframe.h"

namespace vesk {

WorkerBenchmark::WorkerBenchmark(const ExceptionTags& tags, std::optional<Priority> workerPriority)
    : tags_(tags), workerPriority_(workerPriority) {}

WorkerBenchmark::~WorkerBenchmark() {
  JoinWorker();
}

void WorkerBenchmark::Start(I_VeskDevice* device) {
  // Never beside a worker that has not finished: the run's fields belong to it.
  if (control_.Busy() || !Prepare(device)) return;
  control_.Launch(WorkerEntry, this);
}

int WorkerBenchmark::WorkerEntry(void* self) {
  auto* benchmark = static_cast<WorkerBenchmark*>(self);
  // Restored on the way out, also after an exception.
  std::optional<PriorityScope> raised;
  if (benchmark->workerPriority_) raised.emplace(*benchmark->workerPriority_);
  RunMemberInThreadFrame<&WorkerBenchmark::Run>(benchmark->tags_, benchmark->control_.state,
                                                benchmark->control_.done, benchmark);
  return 0;
}

void WorkerBenchmark::Cancel() {
  control_.cancel.store(1, std::memory_order_release);
}

uint32_t WorkerBenchmark::GetState() {
  return control_.State();
}

int32_t WorkerBenchmark::GetProgress() {
  return control_.StepPercent(0.0);
}

}  // namespace vesk
