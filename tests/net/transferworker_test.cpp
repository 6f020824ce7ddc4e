#include "net/transferworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "awaitdone.h"

namespace vesk {
namespace {

// What the first job sees: only the job holds the token, so the token expires when the job's
// function is destroyed.
std::weak_ptr<int> firstJobsToken;
std::atomic<int> firstJobSawItselfDestroyed{-1};

// A second Start while the first job still runs waits for it: the running function is not
// destroyed under it, and the flags that come after answer for the second job alone.
TEST(TransferWorker, AStartWhileAJobRunsWaitsForIt) {
  auto token = std::make_shared<int>(1);
  firstJobsToken = token;
  TransferWorker worker;
  worker.Start([token = std::move(token)] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    firstJobSawItselfDestroyed.store(firstJobsToken.expired() ? 1 : 0);
    return true;
  });
  std::atomic<bool> secondRan{false};
  worker.Start([&secondRan] {
    secondRan.store(true);
    return false;
  });
  EXPECT_EQ(firstJobSawItselfDestroyed.load(), 0);
  ASSERT_TRUE(testing::AwaitDone(worker));
  EXPECT_TRUE(secondRan.load());
  EXPECT_EQ(worker.Succeeded(), 0);
}

}  // namespace
}  // namespace vesk
