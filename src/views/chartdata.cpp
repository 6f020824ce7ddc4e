/*
 * Turns stored benchmark results into plain values ready for drawing: zone lines, burst bars and
 * text lines. The builders load one test's record from a collection into an empty benchmark object
 * and then ask it for entries by number. Rates are scaled by 1e-6 to MB/s on the way out.
 * ChoosePositionUnit has to see all held results before BuildZoneLine runs, so that lines sharing
 * an axis are scaled alike.
 */
#include "views/chartdata.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "bench/benchmark.h"
#include "report/resultsummary.h"
#include "results/collection.h"
#include "results/resultkeys.h"

namespace vesk {
namespace {

// Bounds the zone loops, which otherwise end only when GetResult refuses an entry.
constexpr uint32_t kMaxZones = 1000000;
constexpr uint32_t kLastBurstEntry = 31;
// Burst entries of this block size and smaller do not count towards the bar.
constexpr uint64_t kSmallestBurstBlock = 32768;
constexpr uint64_t kUnitChangeBytes = 1000000000;

using BenchmarkPtr = std::unique_ptr<I_Benchmark>;

// Empty objects fit only for loading.
BenchmarkPtr EmptyDiskRw() {
  return NewDiskRwBenchmark({});
}

struct ReferenceBar {
  float value;
  const char* label;
};
const ReferenceBar kReferenceBars[] = {{150, "SATA 150"}, {133, "ATA UltraDMA 6"}, {320, "SCSI Ultra320"}};

// Keeps the largest offset rather than the last one, so the zones need not be stored in ascending
// order. A result without read zones gives 0 and has no say in the choice of unit.
uint64_t MaxReadPosition(I_VeskCollection* result) {
  BenchmarkPtr read = EmptyDiskRw();
  if (!read) return 0;
  read->Load(result, kReadKey);
  uint64_t largest = 0;
  uint64_t offset = 0;
  for (uint32_t k = 0; k < kMaxZones && read->GetResult(kPosition, k, &offset); ++k)
    largest = std::max(largest, offset);
  return largest;
}

ChartLine LineFrom(I_Benchmark* rw, const std::string& driveName, QRgb colour, PositionUnit unit) {
  char title[kDriveNameBytes + 32];
  std::snprintf(title, sizeof title, "%s - 平均", driveName.c_str());
  ChartLine line{title, colour, {}, 0};
  uint64_t peak = 0;
  uint64_t rate = 0;
  for (uint32_t k = 0; k < kMaxZones && rw->GetResult(kAverage, k, &rate); ++k) {
    uint64_t offset = 0;
    rw->GetResult(kPosition, k, &offset);
    const float y = float(rate * 1e-6);
    const float x = float(offset * unit.perByte);
    // The peak is kept as a whole number, rounded half up: 97.6 MB/s gives 98.
    if (peak < y) peak = uint64_t(y + 0.5);
    line.points.emplace_back(x, y);
  }
  // Integer division goes down to a multiple of 5 and the added 5 lands strictly above the peak:
  // 98 gives 95 + 5 = 100, and 100 gives 105. A line without points gets 5, so its scale still has
  // a height.
  line.top = peak / 5 * 5 + 5;
  return line;
}

// The arguments go to snprintf unconverted, so their types must match the format; text beyond 1023
// bytes is cut.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[1024];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

InfoLine Plain(std::string text) {
  return {std::move(text), false, 0, false};
}

}  // namespace

PositionUnit ChoosePositionUnit(HeldResults results) {
  uint64_t maxPosition = 0;
  for (I_VeskCollection* result : results) maxPosition = std::max(maxPosition, MaxReadPosition(result));
  // Exactly 1,000,000,000 bytes still counts as MB and reads 1000.
  if (maxPosition > kUnitChangeBytes) return {1e-9, "GB"};
  return {1e-6, "MB"};
}

bool BuildZoneLine(I_VeskCollection* result, ZoneTest test, QRgb colour, PositionUnit unit, ChartLine* line) {
  const std::string name = StoredDriveName(result);
  BenchmarkPtr rw = EmptyDiskRw();
  if (!rw) return false;
  // A read line is drawn whatever the load answers, a write line only for write data.
  const bool loaded = rw->Load(result, test == ZoneTest::kRead ? kReadKey : kWriteKey);
  // On false, line is left untouched.
  if (test == ZoneTest::kWrite && !loaded) return false;
  *line = LineFrom(rw.get(), name, colour, unit);
  return true;
}

int CompareBarValue(const BurstBar& a, const BurstBar& b) {
  if (a.value == b.value) return 0;
  return a.value > b.value ? 1 : -1;
}

// Results are matched to colours by index, so there must be at most kMaxChartResults of them.
std::vector<BurstBar> BuildBurstBars(HeldResults results) {
  std::vector<BurstBar> bars;
  for (const ReferenceBar& reference : kReferenceBars)
    bars.push_back({reference.value, reference.label, kReferenceBarColour});
  for (size_t j = 0; j < results.size(); ++j) {
    BenchmarkPtr burst(NewBurstBenchmark({}));
    if (!burst) continue;
    burst->Load(results[j], kBurstKey);
    int64_t best = 0;
    for (uint32_t k = 1; k <= kLastBurstEntry; ++k) {
      uint64_t rate = 0;
      // A refused entry is skipped instead of ending the loop, so gaps between block sizes do no
      // harm.
      if (!burst->GetResult(kMaximum, k, &rate)) continue;
      uint64_t blockBytes = 0;
      burst->GetResult(kPosition, k, &blockBytes);
      if (blockBytes > kSmallestBurstBlock && int64_t(rate) > best) best = int64_t(rate);
    }
    // Without a qualifying entry best is still 0, and the result keeps its place with a bar of 0.0
    // MB/s.
    const float value = float(best * 1e-6);
    bars.push_back({value, Format("%1.1f MB/s", double(value)), ResultColours[j]});
  }
  // The sort is stable, so on equal values a reference bar stays before a result's bar, and
  // results stay in held order.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const BurstBar& a, const BurstBar& b) { return CompareBarValue(a, b) < 0; });
  return bars;
}

std::vector<InfoLine> BuildInfoLines(HeldResults results) {
  std::vector<InfoLine> lines;
  for (size_t i = 0; i < results.size(); ++i) {
    I_VeskCollection* result = results[i];
    lines.push_back({StoredDriveName(result), true, ResultColours[i], true});

    const time_t seconds = StoredTestTime(result);
    struct tm local;
    // When the time cannot be converted, the date line is left out and the rest of the block
    // follows as usual.
    if (localtime_r(&seconds, &local))
      lines.push_back(Plain(Format("  测试日期 %04d-%02d-%02d _ %02d:%02d", local.tm_year + 1900,
                                   local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min)));

    uint64_t access = 0;
    if (BenchmarkPtr raccess{NewRAccessBenchmark({})}) {
      raccess->Load(result, kAccessKey);
      raccess->GetResult(kAverage, 0, &access);
    }
    // The stored value counts hundredths of a millisecond: 1250 prints as 12.5ms.
    lines.push_back(Plain(Format("  随机存取: %1.1fms", access * 0.01)));

    // Tenths of a percent, rounded once, half up, to whole percents.
    uint64_t cpu = 0;
    if (BenchmarkPtr load{NewCpuBenchmark({})}) {
      load->Load(result, kCpuKey);
      load->GetResult(kMedian, 0, &cpu);
    }
    // 44 becomes 49 / 10 = 4 and 45 becomes 50 / 10 = 5. The division is done in integers, so the
    // format has nothing left to round.
    lines.push_back(Plain(Format("  CPU 使用率: %1.0f%% (+/- 2%%)", double((cpu + 5) / 10))));

    lines.push_back(Plain(Format("  平均读取速度: %1.1f MB/s", MeanReadRate(result) * 1e-6)));

    BenchmarkPtr write = EmptyDiskRw();
    if (write && write->Load(result, kWriteKey))
      lines.push_back({Format("  平均写入速度: %1.1f MB/s", MeanZoneRate(write.get()) * 1e-6), true,
                       WriteColours[i], false});
    lines.push_back(Plain(""));
  }
  for (const char* note : {"CPU 使用率和随机存取时间的数值越小越好。", "平均读取速度的数值越大越好。",
                           "MB/s = 1,000,000 字节/秒。", "GB = 1,000,000,000 字节。"})
    lines.push_back(Plain(note));
  return lines;
}

}  // namespace vesk
