#pragma once

#include <memory>

#include "results/collection.h"

namespace vesk {

// What the chart window offers for the result it shows.
struct ChartCommands {
  bool uploadAllowed = false;
  bool uploadEnabled = false;
  bool saveEnabled = false;
};

// Shows result (which the chart window takes) alone in the chart window until the user is done
// with it, then hides the window again.
void ShowInChartWindow(std::unique_ptr<I_VeskCollection> result, const ChartCommands& commands);

}  // namespace vesk
