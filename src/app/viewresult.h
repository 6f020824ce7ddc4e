#pragma once

namespace vesk {

class I_VeskCollection;

// What the chart window offers for the result it shows.
struct ChartCommands {
  bool uploadAllowed = false;
  bool uploadEnabled = false;
  bool saveEnabled = false;
};

// Shows result (which the chart window takes) alone in the chart window until the user is done
// with it, then hides the window again.
void ShowInChartWindow(I_VeskCollection* result, const ChartCommands& commands);

}  // namespace vesk
