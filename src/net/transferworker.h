#pragma once

#include <atomic>
#include <functional>

#include "platform/threadstart.h"

namespace vesk {

// The worker thread of one network transfer and the two flags its caller polls. The job runs once on
// a thread of its own; succeeded is written before done, both with release order, and read with
// acquire order, so a caller that sees done sees the final success flag. The destructor joins the
// thread. Declare it as its owner's last member, so it is destroyed, and joined, first.
class TransferWorker {
 public:
  TransferWorker() = default;
  TransferWorker(const TransferWorker&) = delete;
  TransferWorker& operator=(const TransferWorker&) = delete;

  // Starts job, which answers success, once the previous job has ended. A thread that cannot be
  // started ends the transfer at once as failed.
  void Start(std::function<bool()> job);
  // Waits for the running job to end. Its owner calls it before it changes what the job reads.
  void Join() { thread_.Join(); }
  int IsDone() const { return done_.load(std::memory_order_acquire); }
  int Succeeded() const { return succeeded_.load(std::memory_order_acquire); }

 private:
  static int Run(void* self);
  void Finish(bool succeeded);

  std::function<bool()> job_;
  std::atomic<int> done_{0};
  std::atomic<int> succeeded_{0};
  WorkerThread thread_;
};

// Runs work and answers its result. An exception is written to the run log under where, as an
// exception line or, for a fault and anything else thrown, an SEH line, and answers false.
bool LoggedOnFailure(const char* where, const std::function<bool()>& work);

}  // namespace vesk
