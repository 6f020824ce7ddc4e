#pragma once

#include "app/mainform.h"
#include "app/runtest.h"
#include "views/veskchart.h"

namespace vesk::testing {

// The windows that a run from the main window reaches, made for a test and put away after it.
struct RunWindows {
  RunWindows() {
    VeskMain = &main;
    RunTestForm = new TRunTestForm;
    VeskChart = new TVeskChart;
  }
  ~RunWindows() {
    VeskMain = nullptr;
    delete VeskChart;
    VeskChart = nullptr;
    delete RunTestForm;
    RunTestForm = nullptr;
  }
  RunWindows(const RunWindows&) = delete;
  RunWindows& operator=(const RunWindows&) = delete;

  TVeskMain main;
};

}  // namespace vesk::testing
