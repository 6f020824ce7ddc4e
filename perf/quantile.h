#pragma once

#include <vector>

namespace vesk::perf {

// The q-quantile of values (not empty), interpolated between the nearest ranks.
double Quantile(std::vector<double> values, double q);

}  // namespace vesk::perf
