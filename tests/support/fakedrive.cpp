/*
 * Simulates a drive that moves no data: reads and writes are only numbered, judged, timed and
 * logged, all in Transfer. The mutex guards the log, the counters and the scripted events.
 * Geometry, clock and latency are read without it, so they have to be set before other threads
 * start transfers.
 */
#include "fakedrive.h"

#include "fakeclock.h"

namespace vesk::testing {

FakeDrive::FakeDrive(uint64_t sectorCount, uint32_t bytesPerSector)
    : sectorCount_(sectorCount), bytesPerSector_(bytesPerSector) {}

void FakeDrive::SetGeometry(uint64_t sectorCount, uint32_t bytesPerSector) {
  sectorCount_ = sectorCount;
  bytesPerSector_ = bytesPerSector;
}

void FakeDrive::SetWritable(bool writable) {
  std::lock_guard lock(mutex_);
  writable_ = writable;
}

int FakeDrive::IsWritable() {
  std::lock_guard lock(mutex_);
  return writable_;
}

void FakeDrive::SetLatency(uint64_t ticks) {
  // The constant becomes a function that ignores its call, so Transfer has just one kind of
  // latency to ask.
  latency_ = [ticks](const Call&) { return ticks; };
}

void FakeDrive::SetLatency(std::function<uint64_t(const Call&)> latency) {
  latency_ = std::move(latency);
}

void FakeDrive::FailTransfer(uint64_t transfer) {
  std::lock_guard lock(mutex_);
  failures_[transfer] = true;
}

void FakeDrive::At(uint64_t transfer, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  actions_[transfer] = std::move(action);
}

void FakeDrive::SetWatcher(std::function<void(const Call&)> watcher) {
  std::lock_guard lock(mutex_);
  watcher_ = std::move(watcher);
}

std::vector<FakeDrive::Call> FakeDrive::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

uint64_t FakeDrive::Transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

uint32_t FakeDrive::Flushes() const {
  std::lock_guard lock(mutex_);
  return flushes_;
}

// The destination is left untouched; a caller finds in it what it held before.
int FakeDrive::ReadSectors(uint64_t sector, uint32_t count, void*) {
  return Transfer(Op::kRead, sector, count);
}

int FakeDrive::WriteSectors(uint64_t sector, uint32_t count, const void*) {
  return Transfer(Op::kWrite, sector, count);
}

int FakeDrive::EnableWrite(int enable, uint32_t, int) {
  SetWritable(enable != 0);
  return 1;
}

int FakeDrive::DisableWrite() {
  SetWritable(false);
  return 1;
}

int FakeDrive::FlushCache() {
  std::function<void(const Call&)> watcher;
  Call call{Op::kFlush, 0, 0, 0, true};
  {
    std::lock_guard lock(mutex_);
    ++flushes_;
    // After transfers 0 to 2 a flush carries 3, which places it in the log without using up a
    // number.
    call.transfer = transfers_;
    calls_.push_back(call);
    watcher = watcher_;
  }
  if (watcher) watcher(call);
  return 1;
}

int FakeDrive::Transfer(Op op, uint64_t sector, uint32_t count) {
  Call call{op, sector, count, 0, true};
  std::function<void()> action;
  std::function<void(const Call&)> watcher;
  {
    std::lock_guard lock(mutex_);
    call.transfer = transfers_++;
    // The outcome is settled before the watcher and the action run, so an action that makes the
    // drive read-only affects later writes, not this one. With 2000000 sectors, 8 sectors from
    // 1999992 on still fit.
    call.ok =
        sector + count <= sectorCount_ && (op != Op::kWrite || writable_) && !failures_.count(call.transfer);
    if (auto found = actions_.find(call.transfer); found != actions_.end()) action = found->second;
    // Watcher and action are copied and run outside the lock: the mutex is not recursive, and they
    // may call Calls or SetWritable themselves.
    watcher = watcher_;
  }
  if (watcher) watcher(call);
  // Failed transfers take time as well, and the action below sees the clock already advanced.
  if (clock_ && latency_) clock_->Advance(latency_(call));
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  // Last, so that an action that throws leaves the call logged.
  if (action) action();
  return call.ok ? 1 : 0;
}

}  // namespace vesk::testing
