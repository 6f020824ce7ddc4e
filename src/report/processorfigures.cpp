/*
 * Takes the processor's raw identification registers as a byte block and its counter rate as a
 * number, both through the platform's clock and processor objects.
 */
#include "report/processorfigures.h"

#include <cstring>

#include "drive/catchladder.h"
#include "platform/clock.h"
#include "platform/littleendian.h"
#include "platform/processor.h"

namespace vesk {

namespace {

constexpr uint32_t kLeaves[] = {0, 1, 0x80000002u, 0x80000003u, 0x80000004u};
constexpr uint32_t kBlockBytes = 16;

}  // namespace

void ReadCpuId(uint8_t output[kCpuIdBytes]) {
  // Filled locally and copied out after the guarded call, so output is written whole even when a
  // leaf is refused and the loop ends early. Leaf index 2, register 1 lands at byte 2 * 16 + 4 =
  // 36.
  uint8_t blocks[kCpuIdBytes] = {};
  RunCatching({"CPUID", "CPUID"}, [&] {
    for (uint32_t i = 0; i < sizeof kLeaves / sizeof kLeaves[0]; ++i) {
      uint32_t registers[4] = {};
      if (!TheProcessor().Identify(kLeaves[i], registers)) break;
      for (uint32_t r = 0; r < 4; ++r) WriteLe32(&blocks[i * kBlockBytes + r * 4], registers[r]);
    }
  });
  std::memcpy(output, blocks, sizeof blocks);
}

int32_t MeasureCpuMHz() {
  Clock& clock = TheClock();
  Processor& processor = TheProcessor();
  uint64_t tscStart = 0;
  uint64_t tscEnd = 0;
  const uint64_t counterStart = clock.Counter();
  const bool haveStart = processor.TimeStampCounter(&tscStart);
  clock.SleepMs(1000);
  const bool haveEnd = processor.TimeStampCounter(&tscEnd);
  const uint64_t counterEnd = clock.Counter();
  const uint64_t frequency = clock.Frequency();
  if (!haveStart || !haveEnd || frequency == 0 || counterEnd <= counterStart) return 0;
  // The time that really passed counts, not the 1000 ms asked for, as a sleep may run long.
  const long double seconds = (long double)(counterEnd - counterStart) / (long double)frequency;
  // The added 0.5 makes the truncating cast round: 2999.7 becomes 3000.2 and so 3000. The cap
  // below keeps the cast within int32_t's range.
  const long double mhz = (long double)(tscEnd - tscStart) / seconds * 1e-6L + 0.5L;
  if (mhz >= 2147483647.0L) return INT32_MAX;
  return int32_t(mhz);
}

}  // namespace vesk
