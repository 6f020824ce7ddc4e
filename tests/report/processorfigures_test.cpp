/*
 * Checks the CPUID bytes and the clock rate taken from the processor, mostly with
 * ScriptedProcessor and FakeClock standing in for the hardware. The objects take effect while they
 * live, so each test creates them before it calls ReadCpuId or MeasureCpuMHz, neither of which is
 * handed them.
 */
#include "report/processorfigures.h"

#include <gtest/gtest.h>

#include <vector>

#include "bench/logcapture.h"
#include "support/fakeclock.h"
#include "support/scriptedprocessor.h"

namespace vesk {
namespace {

using testing::FakeClock;
using testing::LogCapture;
using testing::ScriptedProcessor;

// Puts four bytes together with the lowest first, whatever the byte order of the machine.
uint32_t Word(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

TEST(ReadCpuId, HoldsTheFiveLeavesInOrderAskedWithoutCheckingTheMaximum) {
  ScriptedProcessor processor;
  uint8_t blocks[kCpuIdBytes];
  ReadCpuId(blocks);
  const std::vector<uint32_t> leaves = {0, 1, 0x80000002u, 0x80000003u, 0x80000004u};
  EXPECT_EQ(processor.asked, leaves);
  // Each leaf fills 16 bytes, four registers of 4 bytes: register 1 of the third leaf lies at 16 *
  // 2 + 4 * 1 = 36.
  for (size_t i = 0; i < leaves.size(); ++i)
    for (uint32_t r = 0; r < 4; ++r)
      EXPECT_EQ(Word(blocks + 16 * i + 4 * r), ScriptedProcessor::RegisterOf(leaves[i], r)) << i << " " << r;
}

TEST(ReadCpuId, AFaultKeepsTheBlocksReadBeforeItAndIsLogged) {
  ScriptedProcessor processor;
  processor.throwAtLeaf = 0x80000003u;
  LogCapture log;
  uint8_t blocks[kCpuIdBytes];
  // The filling is not zero, so the zeros expected from byte 48 on must have been written by
  // ReadCpuId. The fault comes at the fourth leaf, after three blocks of 16 bytes.
  std::fill(std::begin(blocks), std::end(blocks), 0xEE);
  ReadCpuId(blocks);
  EXPECT_EQ(Word(blocks + 32), ScriptedProcessor::RegisterOf(0x80000002u, 0));
  for (uint32_t i = 48; i < kCpuIdBytes; ++i) EXPECT_EQ(blocks[i], 0) << i;
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("异常: CPUID ", 0), 0u) << lines[0];

  ScriptedProcessor without;
  without.hasIdentification = false;
  // The buffer still holds the blocks of the first call, which have to be cleared.
  ReadCpuId(blocks);
  for (uint8_t byte : blocks) EXPECT_EQ(byte, 0);
}

TEST(MeasureCpuMHz, CountsTimeStampTicksOverTheClocksSecond) {
  const struct {
    uint64_t frequency;
    std::deque<uint64_t> counter;
    int32_t mhz;
  } cases[] = {
      {1000000000u, {1000, 1000 + 2400000000ull}, 2400},
      {10000000u, {5, 5 + 2999499999ull}, 2999},  // 2999.499999 rounds down
      {10000000u, {5, 5 + 2999500000ull}, 3000},  // half up
      {1000000000u, {}, 0},                       // no time-stamp counter
  };
  for (const auto& c : cases) {
    FakeClock clock(c.frequency);
    ScriptedProcessor processor;
    processor.counter = c.counter;
    EXPECT_EQ(MeasureCpuMHz(), c.mhz);
    // The second is slept in one go, even when there is no time-stamp counter and the result is 0.
    EXPECT_EQ(clock.Sleeps(), 1u);
    EXPECT_EQ(clock.Counter(), c.frequency);  // one second slept
  }
}

TEST(MeasureCpuMHz, ThisMachinesFigureIsPlausible) {
  const int32_t mhz = MeasureCpuMHz();
#if defined(__x86_64__)
  EXPECT_GT(mhz, 100);
  EXPECT_LT(mhz, 20000);
#else
  EXPECT_EQ(mhz, 0);
#endif
}

}  // namespace
}  // namespace vesk
