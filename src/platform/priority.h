#pragma once

#include <sched.h>

namespace vesk {

// The scheduling levels the benchmarks ask for around their timed work. The two normal levels stay
// in normal (dynamic) scheduling: time-critical is the top of it, as a time-critical thread of a
// normal process is; only the burst sample, which asks for a real-time process, leaves it.
enum class Priority {
  kHighest,               // a raised normal level: nice -10
  kTimeCritical,          // the highest normal level: nice -20
  kRealtimeTimeCritical,  // a real-time process's time-critical thread: SCHED_FIFO at its lowest priority
};

// A thread's scheduling policy, its real-time priority (0 outside SCHED_FIFO and SCHED_RR) and its
// nice value.
struct ThreadScheduling {
  int policy = SCHED_OTHER;
  int realtimePriority = 0;
  int nice = 0;
  bool operator==(const ThreadScheduling&) const = default;
};

// Reads and sets the calling thread's scheduling. The setters answer false where the system refuses
// (no CAP_SYS_NICE and no rlimit that allows it).
class ThreadScheduler {
 public:
  virtual ~ThreadScheduler() = default;
  virtual ThreadScheduling Get() = 0;
  virtual bool SetPolicy(int policy, int realtimePriority) = 0;
  virtual bool SetNice(int nice) = 0;
};

// The system's: pthread scheduling and the thread's own nice value (setpriority on its thread id).
ThreadScheduler& SystemThreadScheduler();

// Raises the calling thread to a priority for the scope's lifetime and puts back what it changed,
// also when the scope is left by an exception. It only raises: a thread already at or above the
// level keeps its scheduling. Best effort: a refused real-time level falls back to the highest
// normal one, a refused nice value leaves the thread where it was.
class PriorityScope {
 public:
  explicit PriorityScope(Priority priority, ThreadScheduler& scheduler = SystemThreadScheduler());
  ~PriorityScope();
  PriorityScope(const PriorityScope&) = delete;
  PriorityScope& operator=(const PriorityScope&) = delete;

 private:
  ThreadScheduler& scheduler_;
  ThreadScheduling saved_;
  bool policyChanged_ = false;
  bool niceChanged_ = false;
};

}  // namespace vesk
