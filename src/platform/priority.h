#pragma once

namespace vesk {

// The scheduling levels the benchmarks ask for around their timed work.
enum class Priority {
  kHighest,               // the highest normal level: a nice value of -10
  kTimeCritical,          // above every normal thread: SCHED_FIFO at its lowest priority
  kRealtimeTimeCritical,  // a real-time process's time-critical thread: SCHED_FIFO one step higher
};

// Raises the calling thread to a priority for the scope's lifetime and puts back the scheduling
// policy and nice value it had, also when the scope is left by an exception. Best effort: where the
// system refuses (no CAP_SYS_NICE), the thread keeps what it had.
class PriorityScope {
 public:
  explicit PriorityScope(Priority priority);
  ~PriorityScope();
  PriorityScope(const PriorityScope&) = delete;
  PriorityScope& operator=(const PriorityScope&) = delete;

 private:
  int policy_;
  int schedPriority_;
  int nice_;
};

}  // namespace vesk
