#include "bench/raccessbenchmark.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/positiongenerator.h"
#include "bench/resultrecord.h"
#include "bench/statistics.h"
#include "bench/threadframe.h"
#include "drive/vesk_device.h"
#include "platform/clock.h"
#include "platform/littleendian.h"
#include "platform/priority.h"
#include "results/collection.h"

namespace vesk {
namespace {

constexpr ExceptionTags kRAccessTags{"RAccessThreadHeadler", "RAccessThreadHelper"};

}  // namespace

RAccessBenchmark::~RAccessBenchmark() {
  control_.worker.Join();
}

void RAccessBenchmark::Init(uint32_t samples, uint32_t sequential) {
  samples_ = samples;
  sequential_ = sequential;
}

void RAccessBenchmark::Start(I_VeskDevice* device) {
  // A run may be repeated once it has ended, never while it runs: its fields belong to the worker.
  if (control_.Busy()) return;
  control_.worker.Join();
  device_ = device;
  control_.state.store(kRunning, std::memory_order_release);
  control_.done.store(0, std::memory_order_release);
  control_.cancel.store(0, std::memory_order_release);
  samplesDone_.store(0, std::memory_order_release);
  if (device->GetBytesPerSector() == 0 || device->GetSectorCount() == 0) {
    control_.Finish(kNoMedia);
    return;
  }
  if (samples_ == 0) {
    control_.Finish(kBadParameters);  // an empty sample has no maximum, minimum or average
    return;
  }
  control_.Launch(RAccessThreadHelper, this);
}

int RAccessBenchmark::RAccessThreadHelper(void* self) {
  auto* access = static_cast<RAccessBenchmark*>(self);
  RunMemberInThreadFrame<&RAccessBenchmark::Run>(kRAccessTags, access->control_.state, access->control_.done,
                                                 access);
  return 0;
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
      samplesDone_.fetch_add(1, std::memory_order_release);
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

void RAccessBenchmark::Cancel() {
  control_.cancel.store(1, std::memory_order_release);
}

uint32_t RAccessBenchmark::GetState() {
  return control_.State();
}

uint32_t RAccessBenchmark::GetResultCount() {
  return control_.State() == kDone ? 1 : 0;
}

bool RAccessBenchmark::GetResult(uint32_t kind, uint32_t index, uint64_t* out) {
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

int32_t RAccessBenchmark::GetProgress() {
  if (samples_ == 0) return 0;
  return int32_t(uint64_t(samplesDone_.load(std::memory_order_acquire)) * 100 / samples_);
}

bool RAccessBenchmark::Save(I_VeskCollection* collection, const char* key) {
  char defaultKey[kKeyBufferSize];
  char text[kKeyBufferSize];
  std::snprintf(defaultKey, sizeof defaultKey, "RACCESS,%d", int32_t(samples_));
  std::snprintf(text, sizeof text, "%d", int32_t(samples_));
  LittleEndianWriter block;
  block.U64(results_.frequency);
  for (uint32_t v : {results_.maxTicks, results_.minTicks, results_.medianTicks, results_.averageTicks,
                     results_.deviationTicks, results_.reserved})
    block.U32(v);
  return SaveResultRecord(collection, key ? key : defaultKey, text, block.Bytes());
}

bool RAccessBenchmark::Load(I_VeskCollection* collection, const char* key) {
  auto block =
      LoadResultBlock(collection, key, [](uint32_t length) { return length == kRAccessResultsBytes; });
  if (!block) return false;
  LittleEndianReader in(block->data());
  results_.frequency = in.U64();
  for (uint32_t* v : {&results_.maxTicks, &results_.minTicks, &results_.medianTicks, &results_.averageTicks,
                      &results_.deviationTicks, &results_.reserved})
    *v = in.U32();
  control_.state.store(kDone, std::memory_order_release);
  return true;
}

std::unique_ptr<I_Benchmark> NewRAccessBenchmark(const RAccessParameters& p) {
  auto access = std::make_unique<RAccessBenchmark>();
  access->Init(p.samples, p.sequential);
  return access;
}

}  // namespace vesk
