#include "platform/priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct Scheduling {
  int policy;
  int nice;
  bool operator==(const Scheduling&) const = default;
};

Scheduling Current() {
  sched_param param{};
  int policy = 0;
  pthread_getschedparam(pthread_self(), &policy, &param);
  return {policy, getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)))};
}

TEST(PriorityScope, RaisesAndRestoresAlsoAfterAnException) {
  // On a thread of its own, so the test runner's thread keeps its scheduling whatever happens.
  std::thread([] {
    const Scheduling before = Current();
    for (Priority priority : {Priority::kHighest, Priority::kTimeCritical, Priority::kRealtimeTimeCritical}) {
      try {
        PriorityScope raised(priority);
        if (geteuid() == 0) {
          const Scheduling inside = Current();
          if (priority == Priority::kHighest) {
            EXPECT_EQ(inside.nice, -10);
          } else {
            EXPECT_EQ(inside.policy, SCHED_FIFO);
          }
        }
        throw std::runtime_error("work failed");
      } catch (const std::runtime_error&) {
      }
      EXPECT_EQ(Current(), before);
    }
  }).join();
}

}  // namespace
}  // namespace vesk
