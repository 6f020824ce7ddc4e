#pragma once

#include <QPointF>
#include <QRgb>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesk {

class I_VeskCollection;

// What the chart window draws of its held results, rebuilt from the stored results alone: each view
// loads its test's record into an empty benchmark object and reads it back entry by entry.
// Texts are CP936.

inline constexpr int kMaxChartResults = 4;

// Result j is drawn in ResultColours[j] (read line, burst bar, header of its text) and
// WriteColours[j] (write line and write line of its text).
inline constexpr QRgb ResultColours[kMaxChartResults] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 128, 0),
                                                         qRgb(0, 128, 128)};
inline constexpr QRgb WriteColours[kMaxChartResults] = {qRgb(128, 0, 0), qRgb(0, 0, 128), qRgb(128, 128, 0),
                                                        qRgb(128, 0, 128)};
inline constexpr QRgb kReferenceBarColour = qRgb(128, 128, 128);

using HeldResults = std::span<I_VeskCollection* const>;

// Positions on the drive are shown in GB once any held result reads beyond 1,000,000,000 bytes.
struct PositionUnit {
  double perByte;      // units per byte
  const char* suffix;  // written right behind the number
};
PositionUnit ChoosePositionUnit(HeldResults results);

struct ChartLine {
  std::string title;
  QRgb colour;
  std::vector<QPointF> points;  // x in the position unit, y in MB/s
  uint64_t top;                 // the next multiple of 5 above the rounded peak
};

enum class ZoneTest { kRead, kWrite };
// The line of a result's read ("VKCREAD") or write ("VKCWRITE") zones. A result without read data
// gets a read line without points; one without write data gets no write line (false).
bool BuildZoneLine(I_VeskCollection* result, ZoneTest test, QRgb colour, PositionUnit unit, ChartLine* line);

struct BurstBar {
  float value;        // MB/s
  std::string label;  // as shown beside the bar
  QRgb colour;
};
// The order of the burst bars: 0 for equal values, 1 when a's is greater, otherwise -1.
int CompareBarValue(const BurstBar& a, const BurstBar& b);
// The three reference interfaces and one bar per result, sorted ascending by value.
std::vector<BurstBar> BuildBurstBars(HeldResults results);

struct InfoLine {
  std::string text;
  bool styled;  // a plain line takes the text panel's default format
  QRgb colour;
  bool bold;
};
std::vector<InfoLine> BuildInfoLines(HeldResults results);

}  // namespace vesk
