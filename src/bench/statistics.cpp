/*
 * Reduces arrays of samples to medians and deviations, and narrows rates to the integer widths
 * that are stored. The deviations share one template that works in double; their wrappers differ
 * only in how they convert its result.
 */
#include "bench/statistics.h"

#include <cmath>

namespace vesk {
namespace {

template <typename T>
double PopulationDeviation(const T* values, uint32_t n) {
  // Without this, 0 / 0 would give NaN.
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (uint32_t i = 0; i < n; ++i) sum += double(values[i]);
  const double mean = sum / n;
  double squares = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const double d = double(values[i]) - mean;
    squares += d * d;
  }
  return std::sqrt(squares / n);
}

}  // namespace

uint32_t MedianU32(const uint32_t* values, uint32_t n) {
  if (n == 0) return 0;
  if (n % 2 == 1) return values[n / 2];
  // In 64 bits: two rates above 2^31 must not wrap their sum.
  return uint32_t((uint64_t(values[n / 2 - 1]) + values[n / 2]) >> 1);
}

uint64_t MedianU64(const uint64_t* values, uint32_t n) {
  if (n == 0) return 0;
  if (n % 2 == 1) return values[n / 2];
  // Halved before adding: two rates above 2^63 must not wrap their sum.
  const uint64_t a = values[n / 2 - 1];
  const uint64_t b = values[n / 2];
  // Halving drops each low bit; a & b & 1 restores the unit lost when both are odd: 3 and 5 give 1
  // + 2 + 1 = 4.
  return (a >> 1) + (b >> 1) + (a & b & 1);
}

double MedianF32(const float* values, uint32_t n) {
  if (n == 0) return 0.0;
  if (n % 2 == 1) return values[n / 2];
  return (double(values[n / 2 - 1]) + values[n / 2]) * 0.5;
}

uint32_t StdDevU32(const uint32_t* values, uint32_t n) {
  // The cast fits: 0 and 4294967295 lie furthest apart and give 2147483647.5, stored as
  // 2147483647.
  return uint32_t(PopulationDeviation(values, n));
}

uint64_t StdDevU64(const uint64_t* values, uint32_t n) {
  return SaturatedU64(PopulationDeviation(values, n));
}

double StdDevF32(const float* values, uint32_t n) {
  return PopulationDeviation(values, n);
}

uint32_t SaturatedRate(long double bytesPerSecond) {
  // Negated so that NaN, which fails every comparison, saturates too.
  if (!(bytesPerSecond < 4294967295.0L)) return 0xFFFFFFFFu;
  if (bytesPerSecond < 0) return 0;
  return uint32_t(bytesPerSecond);
}

uint64_t SaturatedU64(long double value) {
  // 2^64 exactly: every long double below it converts.
  if (!(value < 18446744073709551616.0L)) return UINT64_MAX;
  if (value < 0) return 0;
  return uint64_t(value);
}

}  // namespace vesk
