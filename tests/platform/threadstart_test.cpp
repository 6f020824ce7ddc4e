#include "platform/threadstart.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

namespace vesk {
namespace {

int Record(void* argument) {
  static_cast<std::atomic<int>*>(argument)->fetch_add(1);
  return 7;
}

TEST(StartThread, RunsTheFunctionWithItsArgumentOnANewThread) {
  std::atomic<int> runs{0};
  WorkerThread thread = StartThread(Record, &runs);
  ASSERT_TRUE(thread.Started());
  thread.Join();
  EXPECT_FALSE(thread.Started());
  EXPECT_EQ(runs.load(), 1);
}

// A default stack beyond the address space makes every thread start fail as a system out of
// memory does.
TEST(StartThread, AThreadThatCannotStartIsNotStarted) {
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  pthread_attr_t huge;
  pthread_attr_init(&huge);
  ASSERT_EQ(pthread_attr_setstacksize(&huge, std::size_t(1) << 47), 0);
  ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
  std::atomic<int> runs{0};
  WorkerThread thread = StartThread(Record, &runs);
  pthread_setattr_default_np(&saved);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&saved);
  EXPECT_FALSE(thread.Started());
  thread.Join();
  EXPECT_EQ(runs.load(), 0);
}

}  // namespace
}  // namespace vesk
