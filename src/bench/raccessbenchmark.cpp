#include "bench/raccessbenchmark.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "bench/positiongenerator.h"
#include "bench/resultrecord.h"
#include "bench/statistics.h"
#include "drive/vesk_device.h"
#include "platform/clock.h"
#include "platform/littleendian.h"
#include "platform/priority.h"
#include "results/collection.h"

namespace vesk {
namespace {

constexpr ExceptionTags kRAccessTags{"RAccessThreadHeadler", "RAccessThreadHelper"};
static_assert(RecordBytes<RAccessResults>() == kRAccessResultsBytes);

}  // namespace

RAccessBenchmark::RAccessBenchmark() : WorkerBenchmark(kRAccessTags) {}

RAccessBenchmark::~RAccessBenchmark() {
  JoinWorker();
}

void RAccessBenchmark::Init(uint32_t samples, uint32_t sequential) {
  samples_ = samples;
  sequential_ = sequential;
  control_.totalSteps.store(samples, std::memory_order_release);
}

// A run may be repeated once it has ended.
bool RAccessBenchmark::Prepare(I_VeskDevice* device) {
  JoinWorker();
  device_ = device;
  control_.state.store(kRunning, std::memory_order_release);
  control_.done.store(0, std::memory_order_release);
  control_.cancel.store(0, std::memory_order_release);
  control_.stepsDone.store(0, std::memory_order_release);
  if (device->GetBytesPerSector() == 0 || device->GetSectorCount() == 0) {
    control_.Finish(kNoMedia);
    return false;
  }
  if (samples_ == 0) {
    control_.Finish(kBadParameters);  // an empty sample has no maximum, minimum or average
    return false;
  }
  return true;
}

void RAccessBenchmark::Run() {
  const uint64_t sectors = device_->GetSectorCount();
  std::vector<uint32_t> ticks(samples_);
  PositionGenerator generator;
  if (!device_->ReadSectors(0, 1, nullptr)) {
    control_.Finish(kFailed);
    return;
  }
  bool stopped = false;
  uint64_t start, end;
  {
    PriorityScope raised(Priority::kTimeCritical);
    Clock& clock = TheClock();
    start = clock.Counter();
    uint64_t p = 0;
    for (uint32_t j = 0; j < samples_; ++j) {
      const uint32_t draw = generator.Draw();
      p = sequential_ ? p + 1 : RandomPosition(sectors, draw);
      const uint64_t a = clock.Counter();
      const bool ok = device_->ReadSectors(p, 1, nullptr) != 0;
      const uint64_t b = clock.Counter();
      ticks[j] = SaturateU32(b - a);
      if (!ok || control_.Cancelled()) {
        stopped = true;
        control_.Finish(control_.Cancelled() ? kCancelled : kFailed);
        break;
      }
      control_.Step();
    }
    end = clock.Counter();
  }
  if (stopped) return;
  std::sort(ticks.begin(), ticks.end());
  results_.frequency = TheClock().Frequency();
  results_.maxTicks = ticks[samples_ - 1];
  results_.minTicks = ticks[0];
  results_.averageTicks = SaturateU32((end - start) / samples_);
  results_.medianTicks = MedianU32(ticks.data(), samples_);
  results_.deviationTicks = StdDevU32(ticks.data(), samples_);
  results_.reserved = 0;
  control_.Finish(kDone);
}

uint32_t RAccessBenchmark::GetResultCount() {
  return control_.State() == kDone ? 1 : 0;
}

// Nothing is written to out on failure. With a 10 MHz counter, 125000 ticks are 12.5 ms and come
// out as 1250.
bool RAccessBenchmark::GetResult(uint32_t kind, uint32_t index, uint64_t* out) {
  // A frequency of 0 would make the conversion below divide by zero, and a loaded record can carry
  // one.
  if (control_.State() != kDone || index != 0 || results_.frequency == 0) return false;
  uint32_t ticks;
  switch (kind) {
    case kMaximum:
      ticks = results_.maxTicks;
      break;
    case kMinimum:
      ticks = results_.minTicks;
      break;
    case kAverage:
      ticks = results_.averageTicks;
      break;
    case kMedian:
      ticks = results_.medianTicks;
      break;
    case kStdDeviation:
      ticks = results_.deviationTicks;
      break;
    default:
      return false;
  }
  // Hundredths of a millisecond, rounded to the nearest.
  *out = uint64_t((long double)ticks * 1000 / (long double)results_.frequency * 100 + 0.5L);
  return true;
}

bool RAccessBenchmark::Save(I_VeskCollection* collection, const char* key) {
  char defaultKey[kKeyBufferSize];
  char text[kKeyBufferSize];
  std::snprintf(defaultKey, sizeof defaultKey, "RACCESS,%d", int32_t(samples_));
  std::snprintf(text, sizeof text, "%d", int32_t(samples_));
  return SaveRecords(collection, key ? key : defaultKey, text, std::span(&results_, 1));
}

bool RAccessBenchmark::Load(I_VeskCollection* collection, const char* key) {
  if (!LoadRecords(collection, key, std::span(&results_, 1))) return false;
  control_.state.store(kDone, std::memory_order_release);
  return true;
}

std::unique_ptr<I_Benchmark> NewRAccessBenchmark(const RAccessParameters& p) {
  auto access = std::make_unique<RAccessBenchmark>();
  access->Init(p.samples, p.sequential);
  return access;
}

}  // namespace vesk
