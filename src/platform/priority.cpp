#include "platform/priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {
namespace {

constexpr int kHighestNice = -10;

id_t ThisThread() {
  return id_t(syscall(SYS_gettid));
}

int CurrentNice() {
  errno = 0;
  int value = getpriority(PRIO_PROCESS, ThisThread());
  return errno == 0 ? value : 0;
}

}  // namespace

PriorityScope::PriorityScope(Priority priority) {
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy_, &param);
  schedPriority_ = param.sched_priority;
  nice_ = CurrentNice();
  if (priority == Priority::kHighest) {
    setpriority(PRIO_PROCESS, ThisThread(), kHighestNice);
    return;
  }
  sched_param raised{};
  raised.sched_priority = sched_get_priority_min(SCHED_FIFO) + (priority == Priority::kTimeCritical ? 0 : 1);
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &raised) != 0) {
    // Without real-time scheduling the highest normal level is the next best.
    setpriority(PRIO_PROCESS, ThisThread(), kHighestNice);
  }
}

PriorityScope::~PriorityScope() {
  sched_param param{};
  param.sched_priority = schedPriority_;
  pthread_setschedparam(pthread_self(), policy_, &param);
  setpriority(PRIO_PROCESS, ThisThread(), nice_);
}

}  // namespace vesk
