/*
 * Scales a draw onto a drive's sectors; with 1000 sectors the highest draw gives 1000, cut to 999.
 */
#include "bench/positiongenerator.h"

namespace vesk {

uint64_t RandomPosition(uint64_t sectorCount, uint32_t draw) {
  const double x = double(draw) / 2147483647.0;
  const uint64_t p = uint64_t((long double)sectorCount * (long double)x + 0.5L);
  return p >= sectorCount && sectorCount != 0 ? sectorCount - 1 : p;
}

}  // namespace vesk
