/*
 * Picks round label values for a chart axis, prints them with thousands separators and puts them
 * on a QCategoryAxis. Both labelling functions at the end take the same path: AxisLabelValues
 * chooses the step, then PlaceLabels swaps the old labels for new ones printed by FormatGrouped.
 * SetGroupedLabels also sets the axis range.
 */
#include "views/chartaxis.h"

#include <QCategoryAxis>
#include <cmath>
#include <cstdio>

namespace vesk {

std::string FormatGrouped(double value, int maxDecimals) {
  const double scale = std::pow(10.0, maxDecimals);
  const double rounded = std::round(std::fabs(value) * scale) / scale;
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", maxDecimals, rounded);
  std::string number = digits;
  std::string fraction;
  if (size_t point = number.find('.'); point != std::string::npos) {
    fraction = number.substr(point + 1);
    number.resize(point);
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string grouped;
  for (size_t i = 0; i < number.size(); ++i) {
    if (i > 0 && (number.size() - i) % 3 == 0) grouped += ',';
    grouped += number[i];
  }
  if (!fraction.empty()) grouped += "." + fraction;
  // The sign goes on last, so it never counts as a digit when commas are placed. A value that
  // rounds to zero gets none: -0.04 with one decimal prints "0".
  if (value < 0 && (rounded != 0)) grouped = "-" + grouped;
  return grouped;
}

std::vector<double> AxisLabelValues(double maximum, double minStep, int maxLabels) {
  return AxisLabelValues(0, maximum, minStep, maxLabels);
}

std::vector<double> AxisLabelValues(double minimum, double maximum, double minStep, int maxLabels) {
  std::vector<double> values;
  // Negated so that a NaN bound also ends here instead of reaching the logarithm.
  if (!(maximum > minimum)) {
    values.push_back(minimum);
    return values;
  }
  // n labels enclose n - 1 gaps. From 0 to 230 with 11 labels, rough is 23 and power 10; factors 1
  // and 2 fall short, so the step is 50 unless minStep is larger.
  const double rough = (maximum - minimum) / std::max(maxLabels - 1, 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power * 10;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (power * factor >= rough) {
      step = power * factor;
      break;
    }
  }
  step = std::max(step, minStep);
  // Counting steps, not adding them up, keeps every value a whole multiple of the step.
  const double slack = 1e-9 * std::max(std::fabs(minimum), std::fabs(maximum));
  // The slack saves labels at the ends from rounding: 3 * 0.1 comes out just above 0.3 and would
  // otherwise be dropped.
  for (double n = std::ceil((minimum - slack) / step); n * step <= maximum + slack; ++n)
    values.push_back(n * step);
  return values;
}

namespace {

void PlaceLabels(QCategoryAxis* axis, const std::vector<double>& values, int maxDecimals,
                 const char* suffix) {
  // Labels on a QCategoryAxis must be unique, so the old ones go first, and minStep should not be
  // finer than maxDecimals can show.
  for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  axis->setStartValue(values.front());
  for (double value : values)
    axis->append(QString::fromLatin1(FormatGrouped(value, maxDecimals) + suffix), value);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
}

}  // namespace

void SetGroupedLabels(QCategoryAxis* axis, double maximum, const AxisLabelling& labelling,
                      const char* suffix) {
  axis->setRange(0, maximum > 0 ? maximum : 1);
  PlaceLabels(axis, AxisLabelValues(maximum, labelling.minStep, labelling.maxLabels), labelling.maxDecimals,
              suffix);
}

void SetGroupedLabelsOver(QCategoryAxis* axis, double minimum, double maximum, const AxisLabelling& labelling,
                          const char* suffix) {
  PlaceLabels(axis, AxisLabelValues(minimum, maximum, labelling.minStep, labelling.maxLabels),
              labelling.maxDecimals, suffix);
}

}  // namespace vesk
