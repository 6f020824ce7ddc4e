#include "bench/cpubenchmark.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "bench/cpuload.h"
#include "bench/resultrecord.h"
#include "bench/statistics.h"
#include "bench/threadframe.h"
#include "drive/vesk_device.h"
#include "platform/clock.h"
#include "platform/littleendian.h"
#include "platform/priority.h"
#include "platform/systemfault.h"
#include "results/collection.h"

namespace vesk {
namespace {

constexpr ExceptionTags kCpuTags{"CpuThreadHeadler", "CpuThreadHelper"};
constexpr ExceptionTags kReadTags{"ReadThreadHeadler", "ReadThreadHelper"};
constexpr uint32_t kSampleMs = 1000;
constexpr uint32_t kReaderPollMs = 10;
static_assert(RecordBytes<CpuResults>() == kCpuResultsBytes);

// One sample for each started second of a phase.
uint32_t SampleCount(uint32_t ms) {
  // Adding 999.9 before the cut rounds up: 1000 ms gives 1, 1001 ms gives 2, and 0 ms gives 0.9999
  // and so no sample. The sum is floating point, so a large ms cannot wrap.
  return uint32_t(((long double)ms + 999.9L) * 0.001L);
}

// Cuts instead of rounding: 12.37 percent becomes 123.
int32_t Tenths(long double percent) {
  return int32_t(percent * 10);
}

struct PhaseFigures {
  int32_t max = 0, min = 0, median = 0, average = 0;
};

// Sorts the n samples taken and reduces them; no samples leave every figure 0.
PhaseFigures ReducePhase(float* values, uint32_t n) {
  PhaseFigures figures;
  if (n == 0) return figures;
  std::sort(values, values + n);
  const float median = float(MedianF32(values, n));
  float sum = 0.0f;
  for (uint32_t i = 0; i < n; ++i) sum += values[i];
  const float mean = sum / float(n);
  figures.max = Tenths(values[n - 1]);
  figures.min = Tenths(values[0]);
  figures.median = Tenths(median);
  figures.average = Tenths(mean);
  return figures;
}

}  // namespace

CpuBenchmark::CpuBenchmark() : WorkerBenchmark(kCpuTags) {}

CpuBenchmark::~CpuBenchmark() {
  JoinWorker();
}

void CpuBenchmark::Init(uint32_t idleMs, uint32_t loadMs, uint32_t readBlock) {
  idleMs_ = idleMs;
  loadMs_ = loadMs;
  readBlock_ = readBlock;
}

bool CpuBenchmark::Prepare(I_VeskDevice* device) {
  if (control_.Done()) return false;
  // A phase without samples has no maximum or minimum, and a read block smaller than a sector reads
  // no sectors and never moves on.
  if (idleMs_ == 0 || loadMs_ == 0 || readBlock_ == 0 || readBlock_ < device->GetBytesPerSector()) {
    control_.Finish(kBadParameters);
    return false;
  }
  device_ = device;
  startTick_ = TheClock().TickMs();
  endTick_ = startTick_ + idleMs_ + loadMs_ + 1000;
  started_ = true;
  return true;
}

int CpuBenchmark::ReadThreadHelper(void* self) {
  auto* cpu = static_cast<CpuBenchmark*>(self);
  RunMemberInThreadFrame<&CpuBenchmark::ReadLoop>(kReadTags, cpu->readerState_, cpu->readerEnded_, cpu);
  return 0;
}

void CpuBenchmark::Run() {
  const uint32_t idleCount = SampleCount(idleMs_);
  const uint32_t loadCount = SampleCount(loadMs_);
  std::vector<float> values(std::max(idleCount, loadCount));
  bool ok = true;

  uint32_t taken = 0;
  while (taken < idleCount && !control_.Cancelled()) {
    // Blocks for the whole second, so a cancel takes effect only when the running sample is over.
    auto load = SampleCpuLoad(kSampleMs);
    if (!load) {
      ok = false;
      break;
    }
    values[taken++] = float(*load);
  }
  const PhaseFigures idle = ReducePhase(values.data(), taken);
  results_.idleMax = idle.max;
  results_.idleMin = idle.min;
  results_.idleMedian = idle.median;
  results_.idleAverage = idle.average;
  results_.idleDeviation = 1;

  if (ok && !control_.Cancelled()) ok = RunLoadedPhase(loadCount, values.data());
  // A failure outranks a cancel here. Finish comes after the results are stored, because callers
  // take the final state as leave to read them.
  control_.Finish(!ok ? kFailed : control_.Cancelled() ? kCancelled : kDone);
}

bool CpuBenchmark::RunLoadedPhase(uint32_t loadCount, float* values) {
  // Both flags are cleared before the thread exists; cleared later, they could wipe out the
  // reader's own signal and leave the wait below without an end.
  readerRunning_.store(0, std::memory_order_release);
  readerEnded_.store(0, std::memory_order_release);
  reader_ = StartThread(ReadThreadHelper, this);
  if (!reader_.Started()) return false;
  // A reader that dies before its first read ends the wait as well.
  while (readerRunning_.load(std::memory_order_acquire) == 0 &&
         readerEnded_.load(std::memory_order_acquire) == 0)
    TheClock().SleepMs(kReaderPollMs);

  bool ok = true;
  uint32_t taken = 0;
  while (taken < loadCount && !control_.Cancelled() && readerEnded_.load(std::memory_order_acquire) == 0) {
    auto load = SampleCpuLoad(kSampleMs);
    if (!load) {
      ok = false;
      break;
    }
    values[taken++] = float(*load);
  }
  // Clearing the flag is what ends ReadLoop, so it must precede the join; the join then lasts
  // until the read in progress has returned.
  readerRunning_.store(0, std::memory_order_release);
  reader_.Join();
  if (readerState_.load(std::memory_order_acquire) == kFailed) return false;

  const PhaseFigures loaded = ReducePhase(values, taken);
  results_.loadMax = loaded.max;
  results_.loadMin = loaded.min;
  results_.loadMedian = loaded.median;
  results_.loadAverage = loaded.average;
  results_.loadDeviation = Tenths(StdDevF32(values, taken));
  return ok;
}

void CpuBenchmark::ReadLoop() {
  const uint64_t sectors = device_->GetSectorCount();
  const uint32_t n = CheckedDivide(readBlock_, device_->GetBytesPerSector());
  PriorityScope raised(Priority::kHighest);
  // Read results are ignored: the reader only loads the machine.
  uint64_t pos = 0;
  device_->ReadSectors(pos, n, nullptr);
  pos += n;
  // Raised after the first read has returned, so that sampling starts with the drive already at
  // work.
  readerRunning_.store(1, std::memory_order_release);
  while (readerRunning_.load(std::memory_order_acquire) != 0) {
    device_->ReadSectors(pos, n, nullptr);
    pos += n;
    // Goes back to the start when a whole block no longer fits, leaving a shorter tail unread:
    // with 1000 sectors and an n of 128, the read at 768 is followed by one at 0.
    if (pos + n > sectors) pos = 0;
  }
}

uint32_t CpuBenchmark::GetResultCount() {
  return control_.State() == kDone ? 3 : 0;
}

bool CpuBenchmark::GetResult(uint32_t kind, uint32_t index, uint64_t* out) {
  if (control_.State() != kDone || index > 2 || kind == kPosition || kind > kStdDeviation) return false;
  const CpuResults& r = results_;
  // Both arrays are indexed by kind, so their order must follow the kind numbers. It differs from
  // the stored order, where the median precedes the average.
  const int32_t idle[] = {0, r.idleMax, r.idleMin, r.idleAverage, r.idleMedian, r.idleDeviation};
  const int32_t load[] = {0, r.loadMax, r.loadMin, r.loadAverage, r.loadMedian, r.loadDeviation};
  // Index 0 is the extra load from reading, loaded minus idle: 187 and 32 tenths give 155, or 15.5
  // percent. The difference can be negative, hence the signed type and the floor of 0 before the
  // value becomes unsigned.
  int64_t value = index == 1 ? idle[kind] : index == 2 ? load[kind] : int64_t(load[kind]) - idle[kind];
  *out = uint64_t(std::max<int64_t>(value, 0));
  return true;
}

int32_t CpuBenchmark::GetProgress() {
  if (!started_) return 0;
  // The unsigned subtraction keeps the elapsed time right when the tick counter wraps between
  // Start and this call.
  const uint32_t elapsed = TheClock().TickMs() - startTick_;
  const uint32_t planned = std::max<uint32_t>(endTick_ - startTick_, 1000);
  return int32_t(double(elapsed) * 100.0 / planned);
}

bool CpuBenchmark::Save(I_VeskCollection* collection, const char* key) {
  char defaultKey[kKeyBufferSize];
  char text[kKeyBufferSize];
  std::snprintf(defaultKey, sizeof defaultKey, "CPU,%d,%d,%d", int32_t(readBlock_), int32_t(idleMs_),
                int32_t(loadMs_));
  std::snprintf(text, sizeof text, "%d,%d,%d", int32_t(readBlock_), int32_t(idleMs_), int32_t(loadMs_));
  return SaveRecords(collection, key ? key : defaultKey, text, std::span(&results_, 1));
}

bool CpuBenchmark::Load(I_VeskCollection* collection, const char* key) {
  if (!LoadRecords(collection, key, std::span(&results_, 1))) return false;
  control_.state.store(kDone, std::memory_order_release);
  return true;
}

std::unique_ptr<I_Benchmark> NewCpuBenchmark(const CpuParameters& p) {
  auto cpu = std::make_unique<CpuBenchmark>();
  cpu->Init(p.idleMs, p.loadMs, p.readBlock);
  return cpu;
}

}  // namespace vesk
