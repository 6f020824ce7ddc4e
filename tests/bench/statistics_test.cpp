/*
 * Checks medians, population standard deviations and a rate conversion against fixed values.
 * Samples go in as pointer and count, so an empty vector passes count 0 and expects 0 back.
 * Integer results drop their fraction, while the float functions keep it. The median tables list
 * their values in ascending order, so they say nothing about unsorted input.
 */
#include "bench/statistics.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// With an even count the expected median is the mean of the two middle values, rounded down: {1,
// 2} gives 1, and {1, 3, 5, 9} gives (3 + 5) / 2 = 4.
TEST(MedianU32, Table) {
  struct Case {
    std::vector<uint32_t> values;
    uint32_t median;
  } cases[] = {
      {{}, 0},
      {{7}, 7},
      {{1, 2}, 1},
      {{1, 2, 9}, 2},
      {{1, 3, 5, 9}, 4},
      // Two rates above 2^31 must not wrap their sum.
      {{4294967295u, 4294967295u}, 4294967295u},
      {{3000000000u, 4000000000u}, 3500000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(MedianU32(c.values.data(), uint32_t(c.values.size())), c.median);
}

TEST(MedianU64, Table) {
  struct Case {
    std::vector<uint64_t> values;
    uint64_t median;
  } cases[] = {
      {{}, 0},     {{6553600000u}, 6553600000u},           {{6000000001u, 6000000004u}, 6000000002u},
      {{3, 5}, 4}, {{UINT64_MAX, UINT64_MAX}, UINT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(MedianU64(c.values.data(), uint32_t(c.values.size())), c.median);
}

TEST(StdDevU64, AsTheNarrowOneWithoutSaturating) {
  // Neither value fits in 32 bits. Their mean is 7000000000 and each lies 1000000000 away from it,
  // which is the deviation.
  const uint64_t wide[] = {6000000000u, 8000000000u};
  EXPECT_EQ(StdDevU64(wide, 2), 1000000000u);
  const uint32_t narrow[] = {1, 2, 3, 4};
  const uint64_t same[] = {1, 2, 3, 4};
  EXPECT_EQ(StdDevU64(same, 4), StdDevU32(narrow, 4));
  EXPECT_EQ(StdDevU64(wide, 0), 0u);
}

TEST(MedianF32, Table) {
  struct Case {
    std::vector<float> values;
    double median;
  } cases[] = {{{}, 0.0}, {{2.5f}, 2.5}, {{1.0f, 2.0f}, 1.5}, {{1.0f, 2.0f, 8.0f}, 2.0}};
  for (const Case& c : cases) EXPECT_EQ(MedianF32(c.values.data(), uint32_t(c.values.size())), c.median);
}

// The sum of squares is divided by the count, not by the count less one: in the first row the
// squared distances from the mean 5 add up to 32, 32 / 8 = 4, and the root is 2.
TEST(StdDevU32, PopulationDeviationTruncated) {
  struct Case {
    std::vector<uint32_t> values;
    uint32_t deviation;
  } cases[] = {
      {{2, 4, 4, 4, 5, 5, 7, 9}, 2},
      {{1, 2, 3, 4}, 1},  // sqrt 1.25
      {{1, 2}, 0},
      {{5}, 0},
      {{}, 0},
      {{0, 4294967295u}, 2147483647u},
  };
  for (const Case& c : cases) EXPECT_EQ(StdDevU32(c.values.data(), uint32_t(c.values.size())), c.deviation);
}

TEST(StdDevF32, NotRounded) {
  const float values[] = {1.0f, 2.0f, 3.0f, 4.0f};
  EXPECT_DOUBLE_EQ(StdDevF32(values, 4), std::sqrt(1.25));
  EXPECT_EQ(StdDevF32(values, 0), 0.0);
}

TEST(SaturatedRate, StoredFieldsNeverWrap) {
  EXPECT_EQ(SaturatedRate(1234.9L), 1234u);
  // The fraction is cut off, not rounded up; from 2^32 on the result stays at the largest 32-bit
  // value.
  EXPECT_EQ(SaturatedRate(4294967294.5L), 4294967294u);
  EXPECT_EQ(SaturatedRate(4294967296.0L), 4294967295u);
  EXPECT_EQ(SaturatedRate(1e30L), 4294967295u);
  EXPECT_EQ(SaturatedRate(0.0L), 0u);
}

}  // namespace
}  // namespace vesk
