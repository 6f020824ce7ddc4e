/*
 * Measures a drive with short transfers on a worker thread and turns raw tick counts into rates
 * only when asked. Init stores the parameters, Prepare checks them and keeps the device, and Run
 * fills one entry per block size before deriving entry 0 from them. GetResult refuses to answer
 * until the state is kDone. Load fills the same entries from a collection, so a stored result is
 * served without a device.
 */
#include "bench/burstbenchmark.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/resultrecord.h"
#include "bench/statistics.h"
#include "drive/vesk_device.h"
#include "platform/clock.h"
#include "platform/littleendian.h"
#include "platform/priority.h"
#include "platform/systemfault.h"
#include "results/collection.h"

namespace vesk {
namespace {

constexpr ExceptionTags kBurstTags{"BurstThreadHeadler", "BurstThreadHelper"};
constexpr uint64_t kFirstSector = 128;
// The stored block is 32 records of 40 bytes, 1280 in all; a field added to BurstEntry stops the
// build here instead of changing the layout of saved results.
static_assert(RecordBytes<BurstEntry>() * kBurstEntryCount == kBurstBlockBytes);

// blockBytes / (ticks / frequency): bytes per second, saturated (a loaded record may carry any
// frequency).
uint64_t RateOf(uint64_t bytes, uint64_t ticks, uint64_t frequency) {
  return SaturatedU64((long double)bytes / ((long double)ticks / (long double)frequency));
}

}  // namespace

BurstBenchmark::BurstBenchmark() : WorkerBenchmark(kBurstTags) {}

BurstBenchmark::~BurstBenchmark() {
  // The worker uses this class's members, so it has to end before they are destroyed; joining in
  // the base destructor would be too late.
  JoinWorker();
}

void BurstBenchmark::Init(uint32_t maxBlock, uint32_t minBlock, uint32_t sleepMs, uint32_t preBytes,
                          uint32_t preCount, uint32_t samples, uint32_t write) {
  maxBlock_ = maxBlock;
  minBlock_ = minBlock;
  sleepMs_ = sleepMs;
  preBytes_ = preBytes;
  preCount_ = preCount;
  samples_ = samples;
  write_ = write;
}

bool BurstBenchmark::Prepare(I_VeskDevice* device) {
  if (control_.Done()) return false;
  // A smallest block of 0 would halve for ever; no samples leave nothing to reduce.
  if (minBlock_ == 0 || samples_ == 0) {
    control_.Finish(kBadParameters);
    return false;
  }
  device_ = device;
  return true;
}

bool BurstBenchmark::Transfer(uint64_t sector, uint32_t count) {
  return (write_ ? device_->WriteSectors(sector, count, nullptr)
                 : device_->ReadSectors(sector, count, nullptr)) != 0;
}

void BurstBenchmark::Run() {
  bool ok = true;
  control_.totalSteps.store(0, std::memory_order_release);
  currentSector_ = kFirstSector;
  bytesPerSector_ = device_->GetBytesPerSector();
  entries_.fill(BurstEntry{});
  frequency_ = TheClock().Frequency();

  uint32_t blockSizes = 0;
  // 131072 down to 32768 gives three sizes, and 32 samples of each make 96 steps.
  for (uint32_t b = maxBlock_; b >= minBlock_; b /= 2) ++blockSizes;
  control_.totalSteps.store(blockSizes * samples_, std::memory_order_release);

  uint32_t i = 1;
  for (uint32_t b = maxBlock_; b >= minBlock_; b /= 2, ++i) {
    if (i >= kBurstEntryCount) ok = false;  // more block sizes than entries
    if (!ok || control_.Cancelled()) break;
    ok = MeasureBlockSize(samples_, b, entries_[i]);
  }
  if (ok && !control_.Cancelled()) ComputeBurstFigure();
  // Finish comes last, so the burst figure is in place before kDone can be seen. A failure
  // outranks a cancel.
  control_.Finish(!ok ? kFailed : control_.Cancelled() ? kCancelled : kDone);
}

bool BurstBenchmark::MeasureBlockSize(uint32_t n, uint32_t blockBytes, BurstEntry& entry) {
  const uint32_t preSectors = CheckedDivide(preBytes_, bytesPerSector_);
  const uint32_t blockSectors = CheckedDivide(blockBytes, bytesPerSector_);
  bool ok = true;
  std::vector<uint32_t> ticks(n);
  uint32_t taken = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Untimed, yet its failure ends the block size. currentSector_ only moves forward, through
    // later block sizes too, so no sector is used twice in a run: with 512-byte sectors, 262144
    // untimed bytes and a block of 131072, one sample advances by 1 + 512 + 256 = 769 sectors.
    ok = Transfer(currentSector_, 1);
    currentSector_ += 1;
    if (ok) {
      TheClock().SleepMs(sleepMs_);
      // Raised only after the sleep and held to the end of this block, so it covers the untimed
      // transfers and the timed one that must directly follow them.
      PriorityScope raised(Priority::kRealtimeTimeCritical);
      if (preBytes_ != 0 && preCount_ != 0) {
        for (uint32_t k = 0; k < preCount_; ++k) {
          ok = Transfer(currentSector_, preSectors) && ok;
          currentSector_ += preSectors;
        }
      }
      const uint64_t t0 = TheClock().Counter();
      const bool timed = Transfer(currentSector_, blockSectors);
      const uint64_t t1 = TheClock().Counter();
      ok = ok && timed;
      if (ok) ticks[taken++] = SaturateU32(t1 - t0);
      currentSector_ += blockSectors;
    }
    if (control_.Cancelled() || !ok) break;
    control_.Step();
  }
  // Only the samples taken count: a stopped block size must not sort slots it never filled.
  if (taken == 0) return ok;
  std::sort(ticks.begin(), ticks.begin() + taken);
  uint64_t sum = 0;
  for (uint32_t k = 0; k < taken; ++k) sum += ticks[k];
  entry.frequency = frequency_;
  entry.blockBytes = blockBytes;
  entry.bytesPerSector = bytesPerSector_;
  entry.minTicks = ticks[0];
  entry.maxTicks = ticks[taken - 1];
  entry.medianTicks = MedianU32(ticks.data(), taken);
  entry.deviationTicks = StdDevU32(ticks.data(), taken);
  entry.averageTicks = uint32_t(sum / taken);
  return ok;
}

// Divides the extra bytes of the larger of two neighbouring sizes by the extra ticks they took, so
// the cost both transfers share cancels out. If 65536 bytes take 300 ticks and 32768 take 200, the
// rate is 32768 bytes in 100 ticks. The best pair wins; with fewer than three sizes there is no
// pair and entry 0 stays empty.
void BurstBenchmark::ComputeBurstFigure() {
  uint64_t best = 0;
  // Entry 1, the largest block, is never paired.
  for (uint32_t j = 2; j + 1 < kBurstEntryCount; ++j) {
    const BurstEntry& larger = entries_[j];
    const BurstEntry& smaller = entries_[j + 1];
    if (larger.blockBytes == 0 || smaller.blockBytes == 0) continue;
    const uint32_t d = larger.minTicks;
    uint32_t e = smaller.minTicks;
    // When the smaller block was no faster, half the larger one's time is assumed: 300 against 310
    // gives t = 150, and the subtraction cannot wrap. Only d = 0 still leaves t at 0.
    if (e >= d) e = d >> 1;
    const uint32_t t = d - e;
    if (t == 0) continue;
    const uint32_t bytes = larger.blockBytes - smaller.blockBytes;
    const uint64_t rate = RateOf(bytes, t, frequency_);
    if (rate > best) {
      entries_[0] = BurstEntry{frequency_, bytes, bytesPerSector_, t, t, t, t, 1, 0};
      best = rate;
    }
  }
}

uint32_t BurstBenchmark::GetResultCount() {
  if (control_.State() != kDone) return 0;
  return uint32_t(
      std::count_if(entries_.begin(), entries_.end(), [](const BurstEntry& e) { return e.blockBytes != 0; }));
}

bool BurstBenchmark::GetResult(uint32_t kind, uint32_t index, uint64_t* out) {
  if (control_.State() != kDone || index >= kBurstEntryCount || kind > kStdDeviation) return false;
  const BurstEntry& entry = entries_[index];
  if (entry.frequency == 0) return false;
  auto rate = [&](uint32_t ticks) -> uint64_t {
    return ticks == 0 ? 0 : RateOf(entry.blockBytes, ticks, entry.frequency);
  };
  switch (kind) {
    case kPosition:
      *out = entry.blockBytes;
      break;
    // Rates run opposite to ticks: the fewest ticks give the highest rate.
    case kMaximum:
      *out = rate(entry.minTicks);
      break;
    case kMinimum:
      *out = rate(entry.maxTicks);
      break;
    case kAverage:
      *out = rate(entry.averageTicks);
      break;
    case kMedian:
      *out = rate(entry.medianTicks);
      break;
    // The deviation is scaled to the average rate: 50 ticks against an average of 1000 give 5
    // percent of that rate, rounded to the nearest.
    default:
      *out =
          entry.deviationTicks == 0 || entry.averageTicks == 0
              ? 0
              : SaturatedU64(
                    (long double)rate(entry.averageTicks) * entry.deviationTicks / entry.averageTicks + 0.5L);
  }
  return true;
}

bool BurstBenchmark::Save(I_VeskCollection* collection, const char* key) {
  char defaultKey[kKeyBufferSize];
  char text[kKeyBufferSize];
  std::snprintf(defaultKey, sizeof defaultKey, "BURST,%d,%d,%d", int32_t(maxBlock_), int32_t(minBlock_),
                int32_t(samples_));
  std::snprintf(text, sizeof text, "%d,%d,%d", int32_t(maxBlock_), int32_t(minBlock_), int32_t(samples_));
  return SaveRecords(collection, key ? key : defaultKey, text, entries_);
}

bool BurstBenchmark::Load(I_VeskCollection* collection, const char* key) {
  if (!LoadRecords(collection, key, entries_)) return false;
  // From here on GetResult answers without a run, using the frequency stored in each record.
  control_.state.store(kDone, std::memory_order_release);
  return true;
}

std::unique_ptr<I_Benchmark> NewBurstBenchmark(const BurstParameters& p) {
  auto burst = std::make_unique<BurstBenchmark>();
  burst->Init(p.maxBlock, p.minBlock, p.sleepMs, p.preBytes, p.preCount, p.samples, p.write);
  return burst;
}

}  // namespace vesk
