/*
 * Sorts a by-value copy, so the caller's samples keep their order, then interpolates.
 */
#include "perf/quantile.h"

#include <algorithm>
#include <cstddef>

namespace vesk::perf {

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double at = q * double(values.size() - 1);
  const size_t below = size_t(at);
  // A single value, or q = 1, has no upper neighbour.
  if (below + 1 >= values.size()) return values.back();
  // For 1, 2, 4, 8 and q = 0.5, at is 1.5 and the result 3.
  return values[below] + (at - double(below)) * (values[below + 1] - values[below]);
}

}  // namespace vesk::perf
