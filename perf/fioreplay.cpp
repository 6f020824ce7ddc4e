/*
 * Builds the lists of reads for fio to replay, writes them as iolog text, and recovers from an
 * event file the reads that were done. Planned and recovered reads both hold byte offsets and byte
 * lengths in order, so a caller can compare them one by one. The functions share no state.
 */
#include "perf/fioreplay.h"

#include <cstdlib>
#include <sstream>

#include "bench/positiongenerator.h"

namespace vesk::perf {
namespace {

// The event file's first column for a read and the line that heads its table.
constexpr const char* kReadEvent = "读取";
constexpr const char* kEventTableHeader = "事件,";

// A trailing comma adds no empty field: "a,b," gives two, so a row with an empty last column fails
// the count in EventFileReads.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(field);
  return fields;
}

}  // namespace

std::vector<Read> ZoneReads(const std::vector<uint64_t>& zoneStarts, const ZoneSizes& sizes, bool timedOnly) {
  std::vector<Read> reads;
  const uint32_t skipped = timedOnly ? sizes.preBytes : 0;
  for (uint64_t start : zoneStarts) {
    // With 4 MiB before, 4 MiB measured and 64 KiB blocks, a zone gives 128 reads, or its last 64
    // when timedOnly. The sum is 64-bit so it cannot wrap; blockBytes must not be zero, or the
    // loop never ends.
    for (uint64_t at = skipped; at < uint64_t(sizes.preBytes) + sizes.measuredBytes; at += sizes.blockBytes)
      reads.push_back({start + at, sizes.blockBytes});
  }
  return reads;
}

std::vector<Read> AccessReads(uint64_t sectorCount, uint32_t bytesPerSector, uint32_t samples) {
  std::vector<Read> reads;
  PositionGenerator generator;
  for (uint32_t i = 0; i < samples; ++i)
    reads.push_back({RandomPosition(sectorCount, generator.Draw()) * bytesPerSector, bytesPerSector});
  return reads;
}

std::string FioIolog(const std::string& file, const std::vector<Read>& reads) {
  std::string log = "fio version 2 iolog\n" + file + " add\n" + file + " open\n";
  for (const Read& read : reads)
    log += file + " read " + std::to_string(read.offset) + " " + std::to_string(read.bytes) + "\n";
  return log + file + " close\n";
}

std::optional<std::vector<Read>> EventFileReads(const std::string& text, uint32_t bytesPerSector) {
  std::stringstream lines(text);
  std::string line;
  bool inTable = false;
  std::vector<Read> reads;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inTable) {
      inTable = line.rfind(kEventTableHeader, 0) == 0;
      continue;
    }
    // event, device, success, start, duration, sector, count, rate
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != 8 || fields[0] != kReadEvent) continue;
    const uint64_t sector = std::strtoull(fields[5].c_str(), nullptr, 10);
    const uint32_t count = uint32_t(std::strtoul(fields[6].c_str(), nullptr, 10));
    reads.push_back({sector * bytesPerSector, count * bytesPerSector});
  }
  // Without the heading there is no table to trust; a table without reads gives an empty list
  // instead.
  if (!inTable) return std::nullopt;
  return reads;
}

}  // namespace vesk::perf
