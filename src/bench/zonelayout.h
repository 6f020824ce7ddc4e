#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

// Where the sequential test's zones lie on a drive.
struct ZoneLayoutRequest {
  bool write = false;   // a write test keeps out of the first 128 sectors
  bool sampled = true;  // zones spread at equal spacing (else laid back to back over the drive)
  uint32_t maxZones = 0;
  uint32_t bytesPerSector = 0;
  uint64_t sectorCount = 0;
  uint32_t zoneBytes = 0;  // untimed plus timed bytes of one zone
  uint32_t alignBytes = 0;
};

struct ZoneLayout {
  uint32_t reservedBytes = 0;
  uint64_t availableBytes = 0;
  std::vector<uint64_t> starts;  // byte offsets from the start of the drive
};

inline constexpr uint32_t kWriteReservedSectors = 128;

// Nothing when the drive cannot hold the zones: a sampled drive smaller than one zone and a sector,
// a write test on a drive no larger than its reserved area, a write alignment that would round a
// zone down into that area, or a zone of no bytes.
std::optional<ZoneLayout> LayOutZones(const ZoneLayoutRequest& request);

// The zone length of the full test (the contiguous layout, all of it timed) on a drive of this
// many bytes.
uint32_t FullTestZoneBytes(uint64_t capacity);

}  // namespace vesk
