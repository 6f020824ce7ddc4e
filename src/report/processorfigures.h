#pragma once

#include <cstdint>

namespace vesk {

// The processor measurements a saved result carries.

// "VKCCPUID": five blocks of 16 bytes, EAX, EBX, ECX and EDX (little-endian) of the identification
// leaves 0, 1, 0x80000002, 0x80000003 and 0x80000004 with sub-leaf 0. A block that was not read
// stays zero; a fault is logged under "CPUID" into the open run log.
inline constexpr uint32_t kCpuIdBytes = 80;
void ReadCpuId(uint8_t output[kCpuIdBytes]);

// "VKCCPUFREQ": time-stamp counter ticks over one second of the clock, in MHz, rounded; 0 on a
// processor without the counter. Blocks the calling thread for that second.
int32_t MeasureCpuMHz();

}  // namespace vesk
