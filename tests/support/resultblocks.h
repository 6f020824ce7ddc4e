#pragma once

// Result files of test runs built from hand-made result blocks in the stored layouts (zones, burst
// entries, CPU loads, random-access times), so a test states exactly what a result holds.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/collection.h"

namespace vesk::testing {

using Block = std::vector<uint8_t>;

inline void Put32(Block& block, uint32_t value) {
  for (int i = 0; i < 4; ++i) block.push_back(uint8_t(value >> (8 * i)));
}
inline void Put64(Block& block, uint64_t value) {
  Put32(block, uint32_t(value));
  Put32(block, uint32_t(value >> 32));
}

// One zone of a sequential test: its start offset and its rate in bytes per second.
struct ZoneRow {
  uint64_t offset;
  uint32_t rate;
};
// 32 bytes a zone: start offset, then maximum, minimum, median, zone (average) and deviation rates.
inline Block ZoneBlock(const std::vector<ZoneRow>& zones) {
  Block block;
  for (const ZoneRow& zone : zones) {
    Put64(block, zone.offset);
    for (uint32_t v : {zone.rate, zone.rate, zone.rate, zone.rate, 0u, 0u}) Put32(block, v);
  }
  return block;
}

// The full-width companion of a zone block: 40 bytes a zone, maximum, minimum, median and zone
// (average) rates equal, deviation 0.
inline Block Rates64Block(const std::vector<uint64_t>& rates) {
  Block block;
  for (uint64_t rate : rates)
    for (uint64_t v : {rate, rate, rate, rate, uint64_t(0)}) Put64(block, v);
  return block;
}

// One burst entry: its index (0 is the burst summary), block size and fastest rate in bytes per second.
struct BurstRow {
  uint32_t index;
  uint32_t blockBytes;
  uint64_t rate;
};
// 32 entries of 40 bytes: counter frequency, block size, sector size, then minimum, maximum, median,
// average and deviation ticks. The frequency is 1 GHz, so a rate is exact when it divides
// blockBytes * 10^9.
inline Block BurstBlock(const std::vector<BurstRow>& rows) {
  Block block;
  for (uint32_t index = 0; index < 32; ++index) {
    const BurstRow* row = nullptr;
    for (const BurstRow& r : rows)
      if (r.index == index) row = &r;
    if (!row) {
      block.insert(block.end(), 40, 0);
      continue;
    }
    const uint32_t ticks = uint32_t(std::llround(double(row->blockBytes) * 1e9 / double(row->rate)));
    Put64(block, 1000000000);
    for (uint32_t v : {row->blockBytes, 512u, ticks, ticks * 2, ticks, ticks, 10u, 0u}) Put32(block, v);
  }
  return block;
}

// 10 signed loads in tenths of a percent: idle maximum, minimum, median, average, deviation, then
// the same while loaded. The CPU figure is the loaded median less the idle one.
inline Block CpuBlock(int32_t idleMedian, int32_t loadMedian) {
  Block block;
  for (int32_t v : {idleMedian + 5, idleMedian - 5, idleMedian, idleMedian, 3, loadMedian + 5, loadMedian - 5,
                    loadMedian, loadMedian, 3})
    Put32(block, uint32_t(v));
  return block;
}

// Counter frequency, then maximum, minimum, median, average and deviation ticks. At 100 kHz one
// tick is one hundredth of a millisecond.
inline Block RAccessBlock(uint32_t averageHundredths) {
  Block block;
  Put64(block, 100000);
  for (uint32_t v :
       {averageHundredths * 2, averageHundredths / 2, averageHundredths, averageHundredths, 100u, 0u})
    Put32(block, v);
  return block;
}

inline Block TimeBlock(int32_t seconds) {
  Block block;
  Put32(block, uint32_t(seconds));
  return block;
}

struct StoredRecord {
  std::string key;
  std::optional<std::string> text;
  Block binary;
};

// Writes the records in order as a result file at path; false when any step failed.
inline bool WriteResultFile(const std::string& path, const std::vector<StoredRecord>& records) {
  std::unique_ptr<I_VeskCollection> file = CreateCollection(path.c_str());
  if (!file) return false;
  bool ok = true;
  for (const StoredRecord& r : records)
    ok = ok && file->Put(r.key.c_str(), r.text ? r.text->c_str() : nullptr, uint32_t(r.binary.size()),
                         r.binary.empty() ? nullptr : r.binary.data());
  ok = (ok ? file->Close() : file->Discard()) && ok;
  return ok;
}

}  // namespace vesk::testing
