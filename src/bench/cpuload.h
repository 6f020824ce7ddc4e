#pragma once

#include <cstdint>
#include <optional>

namespace vesk {

// The machine's processor load in percent, over all processors, during the next ms milliseconds,
// which the calling thread sleeps on the process clock. Below 50 ms: 0 at once, without sleeping.
// Nothing when the processor times cannot be read.
std::optional<long double> SampleCpuLoad(uint32_t ms);

}  // namespace vesk
