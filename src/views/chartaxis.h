#pragma once

#include <string>
#include <vector>

class QCategoryAxis;

namespace vesk {

// value as the "#,##0.#"-style formats print it: thousands separators, at least one integer digit
// and at most maxDecimals decimals, trailing zeros left out, rounded half away from zero.
std::string FormatGrouped(double value, int maxDecimals);

// Label values from 0 up to maximum, a round step apart (1, 2 or 5 times a power of ten, never
// below minStep), about as many as maxLabels at most.
std::vector<double> AxisLabelValues(double maximum, double minStep, int maxLabels);
// The same for the stretch from minimum to maximum: the whole multiples of the step within it.
std::vector<double> AxisLabelValues(double minimum, double maximum, double minStep, int maxLabels);

// How an axis is labelled: labels at least minStep apart, at most about maxLabels of them, each
// with at most maxDecimals decimals.
struct AxisLabelling {
  double minStep;
  int maxLabels;
  int maxDecimals;
};

// Gives axis the range 0 to maximum with its labels placed at AxisLabelValues, each printed with
// FormatGrouped and suffix written right behind the number.
void SetGroupedLabels(QCategoryAxis* axis, double maximum, const AxisLabelling& labelling,
                      const char* suffix);

// Labels axis for the stretch from minimum to maximum (what a zoomed chart shows) without changing
// its range.
void SetGroupedLabelsOver(QCategoryAxis* axis, double minimum, double maximum, const AxisLabelling& labelling,
                          const char* suffix);

}  // namespace vesk
