#include "platform/priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace vesk {
namespace {

constexpr ThreadScheduling kNormal{SCHED_OTHER, 0, 0};

// A thread's scheduling as the kernel keeps it, with the rights of a thread with or without
// CAP_SYS_NICE: raising nice is always allowed, lowering it only down to lowestNice (RLIMIT_NICE
// lets an unprivileged thread go that far), a real-time policy only with realtimeAllowed.
class FakeScheduler final : public ThreadScheduler {
 public:
  FakeScheduler(ThreadScheduling start, bool realtimeAllowed, int lowestNice)
      : now(start), realtimeAllowed_(realtimeAllowed), lowestNice_(lowestNice) {}
  ThreadScheduling Get() override { return now; }
  bool SetPolicy(int policy, int realtimePriority) override {
    if (policy != SCHED_OTHER && !realtimeAllowed_) return false;
    now.policy = policy;
    now.realtimePriority = realtimePriority;
    return true;
  }
  bool SetNice(int nice) override {
    if (nice < now.nice && nice < lowestNice_) return false;
    now.nice = nice;
    return true;
  }
  ThreadScheduling now;

 private:
  bool realtimeAllowed_;
  int lowestNice_;
};

struct Rights {
  bool realtime;
  int lowestNice;
};
constexpr Rights kRoot{true, -20};
constexpr Rights kNoRight{false, 20};
constexpr Rights kNiceLimitOnly{false, -20};  // RLIMIT_NICE 40, RLIMIT_RTPRIO 0

struct Case {
  const char* name;
  Priority priority;
  ThreadScheduling start;
  Rights rights;
  ThreadScheduling inside;
};

TEST(PriorityScope, AsksEachLevelsSchedulingFallsBackAndRestoresAfterAnException) {
  const Case cases[] = {
      {"highest", Priority::kHighest, kNormal, kRoot, {SCHED_OTHER, 0, -10}},
      {"time-critical stays normal", Priority::kTimeCritical, kNormal, kRoot, {SCHED_OTHER, 0, -20}},
      {"real-time", Priority::kRealtimeTimeCritical, kNormal, kRoot, {SCHED_FIFO, 1, 0}},
      {"real-time refused", Priority::kRealtimeTimeCritical, kNormal, kNiceLimitOnly, {SCHED_OTHER, 0, -20}},
      {"time-critical without the right", Priority::kTimeCritical, kNormal, kNoRight, kNormal},
      {"real-time without the right", Priority::kRealtimeTimeCritical, kNormal, kNoRight, kNormal},
      {"never lowers a nice value", Priority::kHighest, {SCHED_OTHER, 0, -15}, kRoot, {SCHED_OTHER, 0, -15}},
      {"leaves a real-time thread", Priority::kTimeCritical, {SCHED_RR, 5, 0}, kRoot, {SCHED_RR, 5, 0}},
      {"from a lowered start", Priority::kHighest, {SCHED_OTHER, 0, 5}, kRoot, {SCHED_OTHER, 0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScheduler scheduler(c.start, c.rights.realtime, c.rights.lowestNice);
    try {
      PriorityScope raised(c.priority, scheduler);
      EXPECT_EQ(scheduler.now, c.inside);
      throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(scheduler.now, c.start);
  }
}

// Another thread's policy and nice value, as the kernel reports them.
ThreadScheduling OfThread(pid_t thread) {
  return {sched_getscheduler(thread), 0, getpriority(PRIO_PROCESS, id_t(thread))};
}

TEST(PriorityScope, SetsTheSystemsSchedulingOfTheCallingThreadOnly) {
  const pid_t runner = pid_t(syscall(SYS_gettid));
  const ThreadScheduling runnerBefore = OfThread(runner);
  // On a thread of its own, so the test runner's thread keeps its scheduling whatever happens.
  std::thread([&] {
    ThreadScheduler& system = SystemThreadScheduler();
    const ThreadScheduling before = system.Get();
    ASSERT_EQ(before.policy, SCHED_OTHER);
    const ThreadScheduling expected[] = {
        {SCHED_OTHER, 0, -10}, {SCHED_OTHER, 0, -20}, {SCHED_FIFO, 1, before.nice}};
    int level = 0;
    for (Priority priority : {Priority::kHighest, Priority::kTimeCritical, Priority::kRealtimeTimeCritical}) {
      {
        PriorityScope raised(priority);
        // Only root is sure to have the right; without it the thread keeps its level.
        if (geteuid() == 0) {
          EXPECT_EQ(system.Get(), expected[level]);
        }
        EXPECT_EQ(OfThread(runner), runnerBefore);
      }
      EXPECT_EQ(system.Get(), before);
      ++level;
    }
  }).join();
}

}  // namespace
}  // namespace vesk
