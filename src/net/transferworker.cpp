#include "net/transferworker.h"

#include "drive/catchladder.h"

namespace vesk {

void TransferWorker::Start(std::function<bool()> job) {
  // The previous job runs its function to the end before it is replaced.
  Join();
  job_ = std::move(job);
  done_.store(0, std::memory_order_release);
  succeeded_.store(0, std::memory_order_release);
  thread_ = StartThread(&TransferWorker::Run, this);
  if (!thread_.Started()) Finish(false);
}

int TransferWorker::Run(void* self) {
  auto* worker = static_cast<TransferWorker*>(self);
  worker->Finish(worker->job_());
  return 0;
}

void TransferWorker::Finish(bool succeeded) {
  succeeded_.store(succeeded ? 1 : 0, std::memory_order_release);
  done_.store(1, std::memory_order_release);
}

bool LoggedOnFailure(const char* where, const std::function<bool()>& work) {
  bool succeeded = false;
  return RunCatching({where, where}, [&] { succeeded = work(); }) == BodyEnd::kReturned && succeeded;
}

}  // namespace vesk
