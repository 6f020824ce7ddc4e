#pragma once

#include <thread>

namespace vesk {

// A started worker thread. Its owner joins it (Join, or the destructor), so no thread outlives the
// object whose work it does.
class WorkerThread {
 public:
  WorkerThread() = default;
  explicit WorkerThread(std::thread thread) : thread_(std::move(thread)) {}
  WorkerThread(WorkerThread&&) = default;
  WorkerThread& operator=(WorkerThread&& other) {
    Join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~WorkerThread() { Join(); }

  bool Started() const { return thread_.joinable(); }
  void Join() {
    if (!thread_.joinable()) return;
    // A thread that ends its own owner cannot join itself; it lets itself go instead.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }

 private:
  std::thread thread_;
};

// Runs function(argument) on a new thread with the default stack size. The answer is not Started()
// when no thread could be started.
WorkerThread StartThread(int (*function)(void*), void* argument);

}  // namespace vesk
