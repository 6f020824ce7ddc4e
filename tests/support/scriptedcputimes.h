#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "platform/cputimes.h"

namespace vesk::testing {

// A processor-times source that plays back scripted loads, installed for its lifetime. Each load
// (in percent) becomes the two snapshots one load sample reads: 100000 units apart, of which
// load x 1000 are busy. Once the script is used up every read fails, as an unreadable source does.
class ScriptedCpuTimes final : public CpuTimesSource {
 public:
  ScriptedCpuTimes() { SetCpuTimesSource(this); }
  ~ScriptedCpuTimes() override { SetCpuTimesSource(nullptr); }

  void PushLoads(std::initializer_list<double> loads) {
    std::lock_guard lock(mutex_);
    for (double load : loads) {
      const uint64_t busy = uint64_t(load * 1000 + 0.5);
      snapshots_.push_back(last_);
      last_.idle += kTotal - busy;
      last_.kernel += kTotal - busy;  // kernel time includes idle time
      last_.user += busy;
      snapshots_.push_back(last_);
    }
  }
  // Raw snapshots, read in the order given.
  void PushSnapshots(std::initializer_list<CpuTimes> snapshots) {
    std::lock_guard lock(mutex_);
    for (const CpuTimes& times : snapshots) snapshots_.push_back(times);
  }
  // Snapshots read so far: two per load sample taken.
  uint32_t Reads() const { return reads_.load(); }
  // Runs action(n) as snapshot n (from 0) is read, on the reading thread.
  void OnRead(std::function<void(uint32_t)> action) { onRead_ = std::move(action); }

  bool Read(CpuTimes* times) override {
    uint32_t n;
    {
      std::lock_guard lock(mutex_);
      if (reads_.load() >= snapshots_.size()) return false;
      n = reads_.load();
      *times = snapshots_[n];
    }
    if (onRead_) onRead_(n);
    reads_.fetch_add(1);
    return true;
  }

 private:
  static constexpr uint64_t kTotal = 100000;
  mutable std::mutex mutex_;
  std::vector<CpuTimes> snapshots_;
  CpuTimes last_;
  std::function<void(uint32_t)> onRead_;
  std::atomic<uint32_t> reads_{0};
};

}  // namespace vesk::testing
