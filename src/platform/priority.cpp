/*
 * Raises the calling thread's scheduling for a scope and restores it afterwards. The scope saves
 * the current state first, tries real-time policy or a lower nice value, and remembers which
 * change succeeded so that only that one is undone. Since the scheduler acts on whichever thread
 * calls it, a scope must end on the thread that began it.
 */
#include "platform/priority.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {
namespace {

constexpr int kHighestNice = -10;
constexpr int kTimeCriticalNice = -20;

// Linux keeps nice values per thread, so the kernel's thread id is needed here, not the process
// id.
id_t ThisThread() {
  return id_t(syscall(SYS_gettid));
}

bool IsRealtime(int policy) {
  return policy == SCHED_FIFO || policy == SCHED_RR;
}

class SystemScheduler final : public ThreadScheduler {
 public:
  ThreadScheduling Get() override {
    ThreadScheduling current;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &current.policy, &param) == 0)
      current.realtimePriority = param.sched_priority;
    // -1 is a valid nice value as well as the error result, so only errno, cleared beforehand,
    // tells them apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, ThisThread());
    if (errno == 0) current.nice = nice;
    return current;
  }
  bool SetPolicy(int policy, int realtimePriority) override {
    sched_param param{};
    param.sched_priority = realtimePriority;
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
  }
  bool SetNice(int nice) override { return setpriority(PRIO_PROCESS, ThisThread(), nice) == 0; }
};

}  // namespace

ThreadScheduler& SystemThreadScheduler() {
  static SystemScheduler scheduler;
  return scheduler;
}

PriorityScope::PriorityScope(Priority priority, ThreadScheduler& scheduler)
    : scheduler_(scheduler), saved_(scheduler.Get()) {
  // A real-time thread is above every normal level already.
  if (IsRealtime(saved_.policy)) return;
  if (priority == Priority::kRealtimeTimeCritical) {
    policyChanged_ = scheduler_.SetPolicy(SCHED_FIFO, sched_get_priority_min(SCHED_FIFO));
    if (policyChanged_) return;
    // Without real-time scheduling the top of normal scheduling is the next best.
  }
  const int nice = priority == Priority::kHighest ? kHighestNice : kTimeCriticalNice;
  // A lower nice value means a higher priority: a thread at -15 asking for -10 is left alone.
  if (nice < saved_.nice) niceChanged_ = scheduler_.SetNice(nice);
}

PriorityScope::~PriorityScope() {
  if (policyChanged_) scheduler_.SetPolicy(saved_.policy, saved_.realtimePriority);
  if (niceChanged_) scheduler_.SetNice(saved_.nice);
}

}  // namespace vesk
