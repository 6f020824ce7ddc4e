/*
 * Checks where LayOutZones puts the zones of a test, with starts in bytes. Sampled zones are
 * spread over the whole drive, contiguous ones follow each other, and writes stay clear of
 * reserved sectors. A request that cannot be met gives no layout, which differs from a layout
 * without zones.
 */
#include "bench/zonelayout.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// 32 bits wide, so a product such as 200 * MiB has to stay below 4096 MiB.
constexpr uint32_t MiB = 1048576;
constexpr uint64_t kSectors40GB = 78165360;  // D = 40,020,664,320 bytes

// An alignBytes of 0 asks for no rounding beyond whole sectors.
ZoneLayoutRequest Request(bool write, bool sampled, uint32_t maxZones, uint64_t sectors, uint32_t zoneBytes,
                          uint32_t alignBytes = 0, uint32_t bytesPerSector = 512) {
  ZoneLayoutRequest r;
  r.write = write;
  r.sampled = sampled;
  r.maxZones = maxZones;
  r.sectorCount = sectors;
  r.zoneBytes = zoneBytes;
  r.alignBytes = alignBytes;
  r.bytesPerSector = bytesPerSector;
  return r;
}

TEST(ZoneLayout, SampledReadOf40GB) {
  auto layout = LayOutZones(Request(false, true, 64, kSectors40GB, 8 * MiB));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->reservedBytes, 0u);
  EXPECT_EQ(layout->availableBytes, 40020664320u);
  ASSERT_EQ(layout->starts.size(), 64u);
  EXPECT_EQ(layout->starts[0], 0u);
  // 64 zones span 63 steps: 40,020,664,320 / 63 is exactly 635,248,640, so nothing is rounded
  // here.
  EXPECT_EQ(layout->starts[1], 635248640u);
  EXPECT_EQ(layout->starts[2], 1270497280u);
  EXPECT_EQ(layout->starts[62], 39385415680u);
  EXPECT_EQ(layout->starts[63], 40020664320u - 8 * MiB - 512);
}

TEST(ZoneLayout, SampledWriteKeepsOutOfTheReservedSectors) {
  auto layout = LayOutZones(Request(true, true, 64, kSectors40GB, 8 * MiB));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->reservedBytes, 65536u);
  // A sampled write gives up 65,536 bytes at the front only, and its last zone starts where that
  // of a read does.
  EXPECT_EQ(layout->availableBytes, 40020598784u);
  ASSERT_EQ(layout->starts.size(), 64u);
  EXPECT_EQ(layout->starts[0], 65536u);
  EXPECT_EQ(layout->starts[1], 635313152u);  // 635,313,135 rounded up to a sector
  EXPECT_EQ(layout->starts[63], 40012275200u);
}

TEST(ZoneLayout, CountsAndPlacesTable) {
  // The contiguous rows pass maxZones 0 and still get zones, so the limit applies to sampled
  // layouts alone. Aligning to 1 MiB moves a last start of 192 MiB - 512 down to 191 MiB. The gap
  // after the last zone is one sector, so 4096 bytes on a drive with such sectors.
  struct Case {
    const char* name;
    ZoneLayoutRequest request;
    std::vector<uint64_t> starts;
  } cases[] = {
      {"below 256 MiB: two zones, the last one sector before the end",
       Request(false, true, 64, 200 * MiB / 512, 8 * MiB),
       {0, 200 * MiB - 8 * MiB - 512}},
      {"maxZones 1: placed like the last zone",
       Request(false, true, 1, 200 * MiB / 512, 8 * MiB),
       {200 * MiB - 8 * MiB - 512}},
      {"maxZones 0: no zones", Request(false, true, 0, 200 * MiB / 512, 8 * MiB), {}},
      {"contiguous read over exactly 10 zones lays out 9",
       Request(false, false, 0, 80 * MiB / 512, 8 * MiB),
       {0, 8 * MiB, 16 * MiB, 24 * MiB, 32 * MiB, 40 * MiB, 48 * MiB, 56 * MiB, 64 * MiB}},
      {"contiguous write leaves the reserved bytes at both ends",
       Request(true, false, 0, (3 * 8 * MiB + 2 * 65536) / 512, 8 * MiB),
       {65536, 65536 + 8 * MiB}},
      {"alignment rounds zone starts down",
       Request(false, true, 64, 200 * MiB / 512, 8 * MiB, MiB),
       {0, 191 * MiB}},
      {"a write alignment dividing the reserved area is kept",
       Request(true, true, 2, 200 * MiB / 512, 8 * MiB, 4096),
       {65536, 200 * MiB - 8 * MiB - 512 - 4096 + 512}},
      {"4096-byte sectors",
       Request(false, true, 64, 100 * MiB / 4096, 8 * MiB, 0, 4096),
       {0, 92 * MiB - 4096}},
  };
  for (const Case& c : cases) {
    auto layout = LayOutZones(c.request);
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(layout->starts, c.starts) << c.name;
  }
}

TEST(ZoneLayout, RefusesLayoutsTheDriveCannotHold) {
  // The first drive is exactly one zone long and lacks the spare sector at the end; 128 sectors
  // are just the 65,536 reserved bytes. Rounding a write start of 65,536 down to a multiple of 1
  // MiB would give 0, inside the reserved area.
  struct Case {
    const char* name;
    ZoneLayoutRequest request;
  } cases[] = {
      {"sampled drive smaller than a zone", Request(false, true, 64, 8 * MiB / 512, 8 * MiB)},
      {"write drive no larger than its reserved sectors", Request(true, false, 0, 128, 8 * MiB)},
      {"write alignment that would round into the reserved sectors",
       Request(true, true, 64, kSectors40GB, 8 * MiB, MiB)},
      {"zone of no bytes", Request(false, false, 0, kSectors40GB, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(LayOutZones(c.request)) << c.name;
  // One sector more than a zone is enough for a sampled read.
  EXPECT_TRUE(LayOutZones(Request(false, true, 64, 8 * MiB / 512 + 1, 8 * MiB)));
}

}  // namespace
}  // namespace vesk
