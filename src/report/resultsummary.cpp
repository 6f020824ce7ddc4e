/*
 * Reads the few values that sum up a stored result and stores its test time. MeanReadRate loads
 * the read test into an empty benchmark and leaves the averaging to MeanZoneRate.
 */
#include "report/resultsummary.h"

#include <memory>

#include "bench/benchmark.h"
#include "report/storedtext.h"
#include "results/collection.h"
#include "results/resultkeys.h"
#include "results/storednumber.h"

namespace vesk {
namespace {

constexpr uint32_t kMaxZones = 1000000;

// An empty object fit only for loading.
std::unique_ptr<I_Benchmark> EmptyDiskRw() {
  return NewDiskRwBenchmark({});
}

}  // namespace

bool PutTestTime(I_VeskCollection* file, int32_t seconds) {
  // The cast keeps the bits, and StoredTestTime casts back: -1 is stored as 4294967295 and read as
  // -1.
  return PutStoredNumber(file, kTimeKey, uint32_t(seconds));
}

int32_t StoredTestTime(I_VeskCollection* result) {
  uint32_t seconds = 0;
  GetStoredNumber(result, kTimeKey, &seconds);
  return int32_t(seconds);
}

std::string StoredDriveName(I_VeskCollection* result) {
  return StoredText(result, kDriveIdKey, kDriveNameBytes + 1);
}

uint64_t MeanReadRate(I_VeskCollection* result) {
  std::unique_ptr<I_Benchmark> read = EmptyDiskRw();
  if (!read) return 0;
  read->Load(result, kReadKey);
  return MeanZoneRate(read.get());
}

uint64_t MeanZoneRate(I_Benchmark* rw) {
  uint64_t sum = 0;
  uint64_t count = 0;
  uint64_t rate = 0;
  // The first index without a result ends the walk, or kMaxZones does. The division drops the
  // fraction: 100 and 101 give 100.
  while (count < kMaxZones && rw->GetResult(kAverage, uint32_t(count), &rate)) {
    sum += rate;
    ++count;
  }
  return count ? sum / count : 0;
}

}  // namespace vesk
