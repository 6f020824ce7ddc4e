#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::perf {

// One read of a replay, in bytes from the start of the device.
struct Read {
  uint64_t offset;
  uint32_t bytes;
  bool operator==(const Read&) const = default;
};

// The sizes of a sequential test's zones, as the test passes them to the benchmark.
struct ZoneSizes {
  uint32_t blockBytes;
  uint32_t preBytes;       // untimed bytes at the start of each zone
  uint32_t measuredBytes;  // timed bytes directly after them
};

// The reads of a sequential read test over zones that start at zoneStarts, zone after zone: each
// zone's untimed transfers and then its timed ones, or its timed ones only.
std::vector<Read> ZoneReads(const std::vector<uint64_t>& zoneStarts, const ZoneSizes& sizes, bool timedOnly);

// The timed reads of the random-access test: one sector at each of the generator's positions.
std::vector<Read> AccessReads(uint64_t sectorCount, uint32_t bytesPerSector, uint32_t samples);

// A version-2 fio iolog that reads these from file in order. It holds no waits, so fio with
// replay_no_stall issues them back to back.
std::string FioIolog(const std::string& file, const std::vector<Read>& reads);

// The reads an event file lists, in its order (notes and other transfers left out); nothing when
// the text holds no table of events. A log that filled up lists only its first transfers.
std::optional<std::vector<Read>> EventFileReads(const std::string& text, uint32_t bytesPerSector);

}  // namespace vesk::perf
