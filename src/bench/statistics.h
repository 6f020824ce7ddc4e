#pragma once

#include <cstdint>

namespace vesk {

// Medians expect values sorted in ascending order; deviations take them in any order.
// Every helper answers 0 for no values.
uint32_t MedianU32(const uint32_t* values, uint32_t n);
double MedianF32(const float* values, uint32_t n);
// Population standard deviation, truncated toward zero.
uint32_t StdDevU32(const uint32_t* values, uint32_t n);
uint64_t MedianU64(const uint64_t* values, uint32_t n);
uint64_t StdDevU64(const uint64_t* values, uint32_t n);
double StdDevF32(const float* values, uint32_t n);

// A rate in bytes per second that a stored 32-bit field can hold: 4294967295 and above saturate.
uint32_t SaturatedRate(long double bytesPerSecond);
// A non-negative value truncated into 64 bits: 2^64 - 1 and above (a rate from a crafted
// frequency) saturate instead of converting out of range; below 0 gives 0.
uint64_t SaturatedU64(long double value);

}  // namespace vesk
