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
  if (value < 0 && (rounded != 0)) grouped = "-" + grouped;
  return grouped;
}

std::vector<double> AxisLabelValues(double maximum, double minStep, int maxLabels) {
  std::vector<double> values;
  if (!(maximum > 0)) {
    values.push_back(0);
    return values;
  }
  const double rough = maximum / std::max(maxLabels - 1, 1);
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
  for (int n = 0; n * step <= maximum * (1 + 1e-9); ++n) values.push_back(n * step);
  return values;
}

void SetGroupedLabels(QCategoryAxis* axis, double maximum, double minStep, int maxLabels, int maxDecimals,
                      const char* suffix) {
  for (const QString& label : axis->categoriesLabels()) axis->remove(label);
  axis->setStartValue(0);
  axis->setRange(0, maximum > 0 ? maximum : 1);
  for (double value : AxisLabelValues(maximum, minStep, maxLabels))
    axis->append(QString::fromLatin1(FormatGrouped(value, maxDecimals) + suffix), value);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
}

}  // namespace vesk
