#include "bench/positiongenerator.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(PositionGenerator, SeedAndFirstDraws) {
  PositionGenerator generator;
  EXPECT_EQ(generator.State(), 3488397813u);
  for (uint32_t expected : {99849383u, 1376367516u, 1505019183u, 987823046u, 580622810u, 893218738u})
    EXPECT_EQ(generator.Draw(), expected);
}

TEST(PositionGenerator, FirstRandomPositionsOnA40GBDrive) {
  PositionGenerator generator;
  for (uint64_t expected : {3634376u, 50097826u, 54780564u, 35955358u, 21133847u})
    EXPECT_EQ(RandomPosition(78165360, generator.Draw()), expected);
}

TEST(PositionGenerator, PositionsStayOnTheDrive) {
  struct Case {
    uint64_t sectors;
    uint32_t draw;
    uint64_t position;
  } cases[] = {
      {100, 0, 0},
      {100, 2147483647u, 99},  // x = 1 would name sector 100, one past the last
      {100, 2136746229u, 99},  // x just above 1 - 0.5/N rounds to N as well
      {100, 1073741824u, 50},
      {uint64_t(1) << 40, 2147483647u, (uint64_t(1) << 40) - 1},
      {uint64_t(1) << 40, 1073741824u, (uint64_t(1) << 39) + 256},  // no 32-bit wrap
  };
  for (const Case& c : cases)
    EXPECT_EQ(RandomPosition(c.sectors, c.draw), c.position) << c.sectors << " " << c.draw;
}

}  // namespace
}  // namespace vesk
