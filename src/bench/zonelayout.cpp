/*
 * Works out the byte offsets at which the zones of a sequential test start. The request is checked
 * first, then the reserved sectors are taken off the capacity, and the zones are either spread
 * over the rest or laid end to end. Offsets count from the start of the drive, not from the end of
 * the reserved area.
 */
#include "bench/zonelayout.h"

#include <algorithm>

namespace vesk {
namespace {

constexpr uint64_t kSampledZoneSpacing = 134217728;  // one zone per 128 MiB, within maxZones

uint64_t RoundUp(uint64_t value, uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

uint64_t RoundDown(uint64_t value, uint64_t multiple) {
  return multiple == 0 ? value : value / multiple * multiple;
}

}  // namespace

std::optional<ZoneLayout> LayOutZones(const ZoneLayoutRequest& request) {
  const uint64_t bps = request.bytesPerSector;
  const uint64_t zone = request.zoneBytes;
  if (bps == 0 || zone == 0) return std::nullopt;
  ZoneLayout layout;
  layout.reservedBytes = request.write ? uint32_t(kWriteReservedSectors * bps) : 0;
  const uint64_t capacity = request.sectorCount * bps;
  const uint64_t reserved = layout.reservedBytes;
  if (capacity <= reserved) return std::nullopt;
  // Rounding down to the alignment must never move a written zone into the reserved sectors.
  if (request.write && request.alignBytes != 0 && reserved % request.alignBytes != 0) return std::nullopt;
  const uint64_t available = capacity - reserved;
  layout.availableBytes = available;

  if (request.sampled) {
    // Keeps available - zone - bps below from wrapping around.
    if (available < zone + bps) return std::nullopt;
    const uint32_t count = uint32_t(
        std::min<uint64_t>(std::max<uint64_t>(available / kSampledZoneSpacing, 2), request.maxZones));
    const uint64_t spacing = count >= 2 ? available / (count - 1) : 0;
    for (uint32_t i = 0; i < count; ++i) {
      // The last zone is pinned near the end; the spare sector absorbs the rounding up, which adds
      // at most bps - 1 bytes. With 1 GiB available and maxZones of at least 8, count is 8 and the
      // spacing 1073741824 / 7 = 153391689 bytes.
      const uint64_t offset = i == count - 1 ? available - zone - bps : i * spacing;
      layout.starts.push_back(RoundDown(RoundUp(reserved + offset, bps), request.alignBytes));
    }
  } else {
    const uint64_t first = RoundDown(reserved, request.alignBytes);
    // Zones k = 1, 2, ... for which reserved + k x zone lies strictly before the available end.
    const uint64_t count = available > reserved ? (available - reserved - 1) / zone : 0;
    for (uint64_t i = 0; i < count; ++i) layout.starts.push_back(first + i * zone);
  }
  return layout;
}

uint32_t FullTestZoneBytes(uint64_t capacity) {
  // The limits are decimal and the lengths binary: a 500 GB drive gets zones of 512 MiB.
  if (capacity < 1000000000ull) return 8388608;
  if (capacity < 40000000000ull) return 67108864;
  if (capacity < 100000000000ull) return 134217728;
  return 536870912;
}

}  // namespace vesk
