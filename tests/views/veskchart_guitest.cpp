/*
 * Feeds built-up results into the chart form and checks what comes out at two levels: the data the
 * form computes (lines, bars, summary lines, axis limits) and the Qt widgets that show it. Two
 * plain tests cover number formatting and axis label values; the others share a fixture that gives
 * each test a fresh form. A typical test describes records with ResultFixture, passes the opened
 * result to AddResult, then reads the getters and the Qt series, axes or text blocks. Results add
 * up in the form, so tests that loop over cases call ClearCharts(true) before each one. Chinese
 * text is compared as code page 936 bytes, so Qt strings are converted before or during a
 * comparison.
 */
#include "views/veskchart.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QTextBlock>
#include <algorithm>
#include <ctime>
#include <memory>

#include "results/collection.h"
#include "support/resultblocks.h"
#include "support/resultfixture.h"
#include "support/workdir.h"
#include "views/chartaxis.h"
#include "views/qtext.h"

namespace vesk {
namespace {

using testing::BurstBlock;
using testing::BurstRow;
using testing::CpuBlock;
using testing::RAccessBlock;
using testing::ResultFixture;
using testing::TimeBlock;
using testing::ZoneBlock;
using testing::ZoneRow;

// Decimal megabyte, the unit behind every MB/s figure here. Zone rates are given in bytes per
// second, so 50 * kMB plots and prints as 50 MB/s.
constexpr uint32_t kMB = 1000000;

// The lines that close every summary.
const char* const kNotes[] = {"CPU 使用率和随机存取时间的数值越小越好。", "平均读取速度的数值越大越好。",
                              "MB/s = 1,000,000 字节/秒。", "GB = 1,000,000,000 字节。"};

class ChartTest : public ::testing::Test {
 protected:
  // Declared ahead of the chart, so it is constructed first and destroyed last, and the form lives
  // wholly within its lifetime.
  testing::WorkingDirectory dir;
  TVeskChart chart;

  // Drops colour and weight so that a whole summary can be compared with one list of strings;
  // tests that care about formatting read InfoLines or the text panel.
  std::vector<std::string> InfoTexts() const {
    std::vector<std::string> texts;
    for (const InfoLine& line : chart.InfoLines()) texts.push_back(line.text);
    return texts;
  }
  // Returns the first match, so with several results a label alone finds the earliest one's line.
  // The pointer is borrowed from the chart; use it before adding or clearing results.
  const InfoLine* InfoLineStarting(const std::string& prefix) const {
    for (const InfoLine& line : chart.InfoLines())
      if (line.text.rfind(prefix, 0) == 0) return &line;
    return nullptr;
  }
};

// Builds the expected date in the local time zone of the test process, so the comparison holds
// wherever the tests run. tm_year counts from 1900 and tm_mon from 0, hence the two additions.
std::string LocalDateLine(time_t seconds) {
  struct tm local;
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "  测试日期 %04d-%02d-%02d _ %02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

TEST(ChartAxis, FormatsLikeGroupedFloatFormats) {
  struct Case {
    double value;
    int decimals;
    const char* shown;
  } cases[] = {{0, 1, "0"},   {0.04, 1, "0"},          {0.05, 1, "0.1"},
               {12, 1, "12"}, {1234.56, 1, "1,234.6"}, {999999.96, 1, "1,000,000"},
               {65, 3, "65"}, {1.2345, 3, "1.235"},    {2147.5, 0, "2,148"}};
  for (const Case& c : cases) EXPECT_EQ(FormatGrouped(c.value, c.decimals), c.shown) << c.value;
}

TEST(ChartAxis, LabelValuesAreRoundStepsFromZero) {
  // A step of 10 gives seven labels here, while a step of 5 would need thirteen, more than the 8
  // passed in.
  EXPECT_EQ(AxisLabelValues(60, 1, 8), (std::vector<double>{0, 10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(AxisLabelValues(5, 1, 8), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  // The vector comparison is exact, so the last value is spelled as the double that 3 * 0.1
  // yields. It lies slightly above the limit of 0.3, and the end label must still be kept.
  EXPECT_EQ(AxisLabelValues(0.3, 0.1, 11), (std::vector<double>{0, 0.1, 0.2, 0.30000000000000004}));
  EXPECT_EQ(AxisLabelValues(0, 1, 8), (std::vector<double>{0}));
}

TEST_F(ChartTest, BottomAxisUnitFollowsTheLargestReadPositionOfAllResults) {
  // The two cases sit on either side of the switch: exactly 1,000,000,000 bytes is still 1000 MB,
  // and one byte more moves the axis to GB, where the label rounds to "1GB".
  struct Case {
    uint64_t largestOffset;
    const char* suffix;
    float x;
    const char* lastLabel;
  } cases[] = {{1000000000, "MB", 1000.0f, "1,000MB"}, {1000000001, "GB", float(1000000001 * 1e-9), "1GB"}};
  for (const Case& c : cases) {
    // Without this the earlier case's result would stay, giving two read lines and letting its
    // offsets influence the unit.
    chart.ClearCharts(true);
    // An accepted result belongs to the chart, which is why the raw pointer from Open is not
    // released here.
    chart.AddResult(
        ResultFixture().With("VKCREAD", ZoneBlock({{0, 50 * kMB}, {c.largestOffset, 40 * kMB}})).Open());
    EXPECT_STREQ(chart.PositionSuffix(), c.suffix);
    ASSERT_EQ(chart.ReadLines().size(), 1u);
    EXPECT_FLOAT_EQ(chart.ReadLines()[0].points[1].x(), c.x);
    auto* axis = qobject_cast<QCategoryAxis*>(chart.readChart->chart()->axes(Qt::Horizontal).first());
    EXPECT_TRUE(axis->categoriesLabels().contains(c.lastLabel))
        << axis->categoriesLabels().join(' ').toStdString();
  }
  // A second result reaching further turns the first one's read and write lines to GB too.
  chart.ClearCharts(true);
  // On its own this result would be drawn in MB with its last point at 500. The next one reaches
  // 2,000,000,000 bytes, so the same point must be recomputed as 0.5 GB.
  chart.AddResult(ResultFixture()
                      .With("VKCREAD", ZoneBlock({{0, 50 * kMB}, {500000000, 40 * kMB}}))
                      .With("VKCWRITE", ZoneBlock({{0, 30 * kMB}, {500000000, 20 * kMB}}))
                      .Open());
  chart.AddResult(ResultFixture().With("VKCREAD", ZoneBlock({{0, 50 * kMB}, {2000000000, 40 * kMB}})).Open());
  EXPECT_STREQ(chart.PositionSuffix(), "GB");
  EXPECT_FLOAT_EQ(chart.ReadLines()[0].points[1].x(), 0.5f);
  ASSERT_EQ(chart.WriteLines().size(), 1u);
  EXPECT_FLOAT_EQ(chart.WriteLines()[0].points[1].x(), 0.5f);
  auto* axis = qobject_cast<QCategoryAxis*>(chart.readChart->chart()->axes(Qt::Horizontal).first());
  EXPECT_TRUE(axis->categoriesLabels().contains("0.2GB"));
  EXPECT_TRUE(axis->categoriesLabels().contains("2GB"));
}

TEST_F(ChartTest, LeftAxisRisesToTheNextMultipleOfFiveAboveTheRoundedPeak) {
  // The peak is rounded to whole MB/s and then raised to the next multiple of five, strictly above
  // it: 57.6 becomes 58 and gives 60, while 59.6 becomes 60 and gives 65. With no read data the
  // peak is 0 and the top is 5.
  struct Case {
    uint32_t peakRate;  // 0: no read data
    uint64_t top;
  } cases[] = {{57300000, 60}, {57600000, 60}, {59600000, 65}, {60000000, 65}, {0, 5}, {2345000000u, 2350}};
  for (const Case& c : cases) {
    chart.ClearCharts(true);
    ResultFixture fixture;
    // The peak is placed between two lower rates, so taking the first or last zone instead of the
    // maximum would fail. For 57.3 MB/s the first zone is only 28.65, which would give a top of
    // 30.
    if (c.peakRate)
      fixture.With("VKCREAD",
                   ZoneBlock({{0, c.peakRate / 2}, {8388608, c.peakRate}, {16777216, c.peakRate / 3}}));
    else
      fixture.Without("VKCREAD");
    chart.AddResult(fixture.Open());
    EXPECT_EQ(chart.LeftAxisMaximum(), c.top) << c.peakRate;
    auto* axis = qobject_cast<QCategoryAxis*>(chart.readChart->chart()->axes(Qt::Vertical).first());
    EXPECT_EQ(axis->max(), double(c.top));
    EXPECT_EQ(axis->categoriesLabels().first(), "0 MB/s");
  }
  // Relies on the last loop case still being loaded: its top of 2350 is what makes a 2,000 label
  // possible, and the slower result added below must leave that top alone.
  auto* rates = qobject_cast<QCategoryAxis*>(chart.readChart->chart()->axes(Qt::Vertical).first());
  EXPECT_TRUE(rates->categoriesLabels().contains("2,000 MB/s"));
  // A lower second line never lowers it.
  chart.AddResult(ResultFixture().With("VKCREAD", ZoneBlock({{0, 12 * kMB}})).Open());
  EXPECT_EQ(chart.LeftAxisMaximum(), 2350u);
}

// Saturated zone records with their full-width companion: lines, axis and average show the exact rates.
TEST_F(ChartTest, RatesAbove32BitsComeFromTheCompanion) {
  // 4294967295 is the largest 32-bit value, so both zone rates are clipped. The companion supplies
  // 6553.6 and 6000 MB/s: the peak rounds to 6554 and the axis rises to 6555, and the mean is
  // 6276.8.
  chart.AddResult(ResultFixture()
                      .With("VKCREAD", ZoneBlock({{0, 4294967295u}, {8388608, 4294967295u}}))
                      .With("VKCREAD,RATES64", testing::Rates64Block({6553600000u, 6000000000u}))
                      .Open());
  EXPECT_EQ(chart.LeftAxisMaximum(), 6555u);
  ASSERT_NE(InfoLineStarting("  平均读取速度"), nullptr);
  EXPECT_EQ(InfoLineStarting("  平均读取速度")->text, "  平均读取速度: 6276.8 MB/s");
  auto* line = qobject_cast<QLineSeries*>(chart.readChart->chart()->series().first());
  ASSERT_NE(line, nullptr);
  double peak = 0;
  for (const QPointF& point : line->points()) peak = std::max(peak, point.y());
  // Clipped rates would plot at about 4294.97 MB/s, so a peak above 4295 proves that the drawn
  // points use the companion too.
  EXPECT_GT(peak, 4295.0);
}

TEST_F(ChartTest, MissingRecordsGiveZerosAndNeverStopTheRebuild) {
  chart.AddResult(ResultFixture()
                      .Without("VKCREAD")
                      .Without("VKCBURST")
                      .Without("VKCCPU")
                      .Without("VKCACCESS")
                      .Without("DRIVEID")
                      .Without("VKCTIME")
                      .Open());
  // A result without read data still gets its line entry, only with no points. The title keeps its
  // suffix after an empty drive name.
  ASSERT_EQ(chart.ReadLines().size(), 1u);
  EXPECT_TRUE(chart.ReadLines()[0].points.empty());
  EXPECT_EQ(chart.ReadLines()[0].title, " - 平均");
  // The fixture has no write record unless a test adds one. In that case there is no write line,
  // and the summary has no write average either, unlike the read average, which falls back to 0.0.
  EXPECT_TRUE(chart.WriteLines().empty());
  EXPECT_STREQ(chart.PositionSuffix(), "MB");
  std::vector<std::string> expected = {
      "", LocalDateLine(0), "  随机存取: 0.0ms", "  CPU 使用率: 0% (+/- 2%)", "  平均读取速度: 0.0 MB/s", ""};
  expected.insert(expected.end(), std::begin(kNotes), std::end(kNotes));
  EXPECT_EQ(InfoTexts(), expected);
  EXPECT_TRUE(chart.InfoLines()[0].bold);
  // The result's bar is 0.0 MB/s, below the three reference bars.
  ASSERT_EQ(chart.Bars().size(), 4u);
  EXPECT_EQ(chart.Bars()[0].value, 0.0f);
  EXPECT_EQ(chart.Bars()[0].label, "0.0 MB/s");
}

TEST_F(ChartTest, SummaryTextLineByLine) {
  // The read zones average 70,000,000.33 bytes per second, shown as 70.0. The write zones average
  // 47.55 MB/s, and the expected text is 47.5, not 47.6.
  chart.AddResult(
      ResultFixture()
          .With("VKCREAD", ZoneBlock({{0, 80000001}, {250000000, 70000000}, {500000000, 60000000}}))
          .With("VKCWRITE", ZoneBlock({{0, 50000000}, {500000000, 45100000}}))
          .Open());
  std::vector<std::string> expected = {"ATA Disk 500",
                                       LocalDateLine(1700000000),
                                       "  随机存取: 12.3ms",
                                       "  CPU 使用率: 12% (+/- 2%)",
                                       "  平均读取速度: 70.0 MB/s",
                                       "  平均写入速度: 47.5 MB/s",
                                       ""};
  expected.insert(expected.end(), std::begin(kNotes), std::end(kNotes));
  EXPECT_EQ(InfoTexts(), expected);

  // The panel shows the same lines; only the header and the write line carry a format of their own.
  QTextBlock block = chart.otherData->document()->firstBlock();
  // The block moves on in the loop header, so the early continue for empty lines cannot put it out
  // of step with the index. After the last line it must be invalid, which proves the panel holds
  // no extra lines.
  for (size_t i = 0; i < expected.size(); ++i, block = block.next()) {
    ASSERT_TRUE(block.isValid());
    EXPECT_EQ(ToCp936(block.text()), expected[i]);
    // An empty block has no text fragment to take a format from.
    if (block.text().isEmpty()) continue;
    QTextCharFormat format = block.begin().fragment().charFormat();
    if (i == 0) {
      EXPECT_EQ(format.foreground().color().rgb(), qRgb(255, 0, 0));
      EXPECT_EQ(format.fontWeight(), QFont::Bold);
    } else if (i == 5) {
      EXPECT_EQ(format.foreground().color().rgb(), qRgb(128, 0, 0));
      EXPECT_EQ(format.fontWeight(), QFont::Normal);
    } else {
      // Checks that no colour or weight was set at all, which is stricter than comparing with the
      // default values.
      EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << i;
      EXPECT_FALSE(format.hasProperty(QTextFormat::FontWeight)) << i;
    }
  }
  EXPECT_FALSE(block.isValid());
}

TEST_F(ChartTest, CpuLoadIsRoundedOnceHalfUp) {
  // The load is the difference between the two CpuBlock arguments, in tenths of a percent: 225 -
  // 100 = 125 is 12.5%, shown as 13%, while 124 stays at 12%.
  struct Case {
    int32_t tenths;
    const char* shown;
  } cases[] = {{123, "  CPU 使用率: 12% (+/- 2%)"},
               {125, "  CPU 使用率: 13% (+/- 2%)"},
               {124, "  CPU 使用率: 12% (+/- 2%)"},
               {5, "  CPU 使用率: 1% (+/- 2%)"},
               {4, "  CPU 使用率: 0% (+/- 2%)"}};
  for (const Case& c : cases) {
    // InfoLineStarting returns the first match, so a leftover result would make each later case
    // read the first case's line.
    chart.ClearCharts(true);
    chart.AddResult(ResultFixture().With("VKCCPU", CpuBlock(100, 100 + c.tenths)).Open());
    const InfoLine* line = InfoLineStarting("  CPU");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text, c.shown) << c.tenths;
  }
}

TEST_F(ChartTest, BurstBarSkipsTheSummaryAndSmallBlocksAndSortsAmongTheReferences) {
  // Entry 0 (400) and the 32768-byte entry (256) do not count; the best of the rest is 200 MB/s.
  chart.AddResult(ResultFixture().Open());
  std::vector<std::pair<float, std::string>> shown;
  for (const BurstBar& bar : chart.Bars()) shown.emplace_back(bar.value, bar.label);
  // Bars run from slowest to fastest, with the result's own bar placed by value between the fixed
  // references, so its index depends on its speed.
  std::vector<std::pair<float, std::string>> expected = {
      {133.0f, "ATA UltraDMA 6"}, {150.0f, "SATA 150"}, {200.0f, "200.0 MB/s"}, {320.0f, "SCSI Ultra320"}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(chart.Bars()[2].colour, qRgb(255, 0, 0));
  EXPECT_EQ(chart.Bars()[0].colour, qRgb(128, 128, 128));

  // One bar set per bar, in that order, each with its colour and its value in its own row.
  auto* series = qobject_cast<QHorizontalStackedBarSeries*>(chart.burstChart->chart()->series().first());
  ASSERT_EQ(chart.burstChart->chart()->series().size(), 1);
  ASSERT_EQ(series->count(), 4);
  for (int i = 0; i < 4; ++i) {
    QBarSet* set = series->barSets()[i];
    EXPECT_EQ(set->color().rgb(), chart.Bars()[i].colour);
    // In a stacked series the sets add up within a row. Each set is therefore zero outside its own
    // row: set 2 holds 0, 0, 200, 0, so row 2 shows 200 in that set's colour alone.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(set->at(row), row == i ? double(chart.Bars()[i].value) : 0.0);
  }
}

// No grid line, bar or axis is drawn over a bar's label.
TEST_F(ChartTest, BurstLabelsLieAboveEverythingTheyOverlap) {
  chart.AddResult(ResultFixture().Open());
  // The form has to be shown and its events processed so that the chart is laid out before item
  // rectangles are compared.
  chart.show();
  QApplication::processEvents();
  QGraphicsScene* scene = chart.burstChart->scene();
  std::vector<QGraphicsItem*> labels;
  // Labels are recognised as simple text items parented directly to the chart. The count check
  // below confirms that this picks up one per bar and nothing else.
  for (QGraphicsItem* item : scene->items())
    if (dynamic_cast<QGraphicsSimpleTextItem*>(item) && item->parentItem() == chart.burstChart->chart())
      labels.push_back(item);
  ASSERT_EQ(labels.size(), chart.Bars().size());
  const auto isLabel = [&](QGraphicsItem* item) {
    return std::count(labels.begin(), labels.end(), item) > 0;
  };
  int overlapped = 0;
  for (QGraphicsItem* label : labels) {
    // Items come back topmost first, so once a non-label has been seen, a label found later in the
    // list lies beneath it.
    const QList<QGraphicsItem*> stack =
        scene->items(label->sceneBoundingRect(), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    bool belowLabels = false;
    for (QGraphicsItem* item : stack) {
      // Ancestors enclose the label and are painted before it, so counting them would report
      // overlaps that mean nothing.
      if (!item->isVisible() || item->isAncestorOf(label)) continue;
      if (isLabel(item)) {
        EXPECT_FALSE(belowLabels) << "label under another item";
      } else {
        belowLabels = true;
        ++overlapped;
      }
    }
  }
  // Guards against an empty pass: if no other item touched a label, the loop above would have
  // checked nothing.
  EXPECT_GT(overlapped, 0);
}

TEST_F(ChartTest, TwoResultsInRedAndBlueWithMaroonAndNavyWriteLines) {
  ResultFixture first;
  first.With("VKCWRITE", ZoneBlock({{0, 40 * kMB}}));
  ResultFixture second;
  // The second result's 128 MB/s burst is below the slowest reference, so its blue bar must come
  // first although it was added last.
  second.Named("USB Stick")
      .With("VKCBURST", BurstBlock({{1, 131072, 128ull * kMB}}))
      .With("VKCREAD", ZoneBlock({{0, 20 * kMB}, {4000000, 19 * kMB}}))
      .With("VKCWRITE", ZoneBlock({{0, 10 * kMB}}));
  chart.AddResult(first.Open());
  chart.AddResult(second.Open());

  ASSERT_EQ(chart.ReadLines().size(), 2u);
  EXPECT_EQ(chart.ReadLines()[0].colour, qRgb(255, 0, 0));
  EXPECT_EQ(chart.ReadLines()[1].colour, qRgb(0, 0, 255));
  EXPECT_EQ(chart.ReadLines()[1].title, "USB Stick - 平均");
  ASSERT_EQ(chart.WriteLines().size(), 2u);
  EXPECT_EQ(chart.WriteLines()[0].colour, qRgb(128, 0, 0));
  EXPECT_EQ(chart.WriteLines()[1].colour, qRgb(0, 0, 128));
  EXPECT_EQ(chart.WriteLines()[1].title, "USB Stick - 平均");

  // The chart holds those lines: read lines first, pen width 2, the exact colours and points.
  QList<QAbstractSeries*> series = chart.readChart->chart()->series();
  ASSERT_EQ(series.size(), 4);
  // The order is by kind and then by result: both read lines, then both write lines, not each
  // result's pair together.
  const ChartLine* lines[] = {&chart.ReadLines()[0], &chart.ReadLines()[1], &chart.WriteLines()[0],
                              &chart.WriteLines()[1]};
  for (int i = 0; i < 4; ++i) {
    auto* line = qobject_cast<QLineSeries*>(series[i]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pen().width(), 2);
    EXPECT_EQ(line->pen().color().rgb(), lines[i]->colour);
    EXPECT_EQ(ToCp936(line->name()), lines[i]->title);
    EXPECT_EQ(line->points(), QList<QPointF>(lines[i]->points.begin(), lines[i]->points.end()));
  }

  std::vector<std::pair<float, QRgb>> bars;
  for (const BurstBar& bar : chart.Bars()) bars.emplace_back(bar.value, bar.colour);
  const QRgb gray = qRgb(128, 128, 128);
  std::vector<std::pair<float, QRgb>> expected = {
      {128.0f, qRgb(0, 0, 255)}, {133.0f, gray}, {150.0f, gray}, {200.0f, qRgb(255, 0, 0)}, {320.0f, gray}};
  EXPECT_EQ(bars, expected);

  const InfoLine* secondHeader = nullptr;
  for (const InfoLine& line : chart.InfoLines())
    if (line.text == "USB Stick") secondHeader = &line;
  ASSERT_NE(secondHeader, nullptr);
  EXPECT_EQ(secondHeader->colour, qRgb(0, 0, 255));
  // The value is part of the prefix because the first result's write line, at 40.0 MB/s, starts
  // with the same label and would be found first.
  EXPECT_EQ(InfoLineStarting("  平均写入速度: 10.0")->colour, qRgb(0, 0, 128));
}

TEST_F(ChartTest, ClearChartsWithTrueAlsoEmptiesTheSummary) {
  chart.AddResult(ResultFixture().Open());
  // Zooming first gives the later check something to prove, since a chart never zoomed would pass
  // it anyway.
  chart.readChart->chart()->zoomIn(QRectF(100, 50, 200, 100));
  ASSERT_TRUE(chart.readChart->chart()->isZoomed());

  // With false the drawn lines, the zoom and the axis top are reset, but the results and the
  // summary text stay. The top becomes 0 here, not the 5 that a loaded result without read data
  // gives.
  chart.ClearCharts(false);
  EXPECT_EQ(chart.ResultCount(), 1);
  EXPECT_FALSE(chart.readChart->chart()->isZoomed());
  EXPECT_TRUE(chart.readChart->chart()->series().isEmpty());
  EXPECT_EQ(chart.LeftAxisMaximum(), 0u);
  EXPECT_FALSE(chart.otherData->toPlainText().isEmpty());

  chart.ClearCharts(true);
  EXPECT_EQ(chart.ResultCount(), 0);
  EXPECT_TRUE(chart.InfoLines().empty());
  EXPECT_TRUE(chart.otherData->toPlainText().isEmpty());
  // The burst chart keeps one empty series.
  ASSERT_EQ(chart.burstChart->chart()->series().size(), 1);
  EXPECT_EQ(qobject_cast<QHorizontalStackedBarSeries*>(chart.burstChart->chart()->series()[0])->count(), 0);
}

TEST_F(ChartTest, AddResultTakesAtMostFourAndAppliesTheButtonStates) {
  EXPECT_TRUE(chart.btSave->isEnabled());
  EXPECT_FALSE(chart.btUpload->isEnabled());
  // The setters only store the wanted states; the buttons change when a result is accepted. The
  // one exception to the defaults is therefore not visible until the first real AddResult below.
  chart.SetUploadEnabled(true);
  chart.SetSaveEnabled(false);
  chart.SetUploadAllowed(true);
  EXPECT_TRUE(chart.btSave->isEnabled());  // the states take effect at the next result

  // A null result is ignored entirely: it neither counts nor applies the stored button states.
  chart.AddResult(nullptr);
  EXPECT_EQ(chart.ResultCount(), 0);
  EXPECT_TRUE(chart.btSave->isEnabled());

  for (int i = 0; i < 4; ++i) chart.AddResult(ResultFixture().Open());
  EXPECT_EQ(chart.ResultCount(), 4);
  EXPECT_FALSE(chart.btSave->isEnabled());
  EXPECT_TRUE(chart.btUpload->isEnabled());
  EXPECT_TRUE(chart.UploadAllowed());
  EXPECT_EQ(chart.ReadLines()[3].colour, qRgb(0, 128, 128));

  chart.SetSaveEnabled(true);
  // The unique_ptr keeps ownership because a refused result is not taken over, so it is freed
  // here. The refusal also leaves the stored save state unapplied, and the button stays disabled.
  std::unique_ptr<I_VeskCollection> fifth(ResultFixture().Open());
  chart.AddResult(fifth.get());  // refused: it stays the caller's
  EXPECT_EQ(chart.ResultCount(), 4);
  EXPECT_FALSE(chart.btSave->isEnabled());
  // Four results plus the three reference bars; the refused fifth adds none.
  EXPECT_EQ(chart.Bars().size(), 7u);
}

TEST_F(ChartTest, LayoutOfTheForm) {
  EXPECT_EQ(chart.size(), QSize(792, 556));
  // Equal minimum and maximum sizes mean that the form cannot be resized.
  EXPECT_EQ(chart.minimumSize(), chart.maximumSize());
  EXPECT_FALSE(chart.windowFlags() & Qt::WindowCloseButtonHint);
  struct Control {
    QWidget* widget;
    QRect geometry;
    const char* text;  // null: not a button
  } controls[] = {
      {chart.readChart, {8, 8, 777, 285}, nullptr},
      {chart.burstChart, {8, 298, 400, 226}, nullptr},
      {chart.otherData, {413, 298, 372, 226}, nullptr},
      {chart.btSave, {16, 529, 85, 25}, "保存结果(&S)"},
      {chart.btUpload, {116, 529, 93, 25}, "上传结果(&U)"},
      {chart.btCompare, {227, 529, 125, 25}, "对比其他驱动器(&C)"},
      {chart.lbTolvar, {383, 536, 304, 13}, nullptr},
      {chart.btDone, {708, 529, 75, 25}, "完成(&D)"},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.widget->objectName().toStdString());
    EXPECT_EQ(control.widget->geometry(), control.geometry);
    // The text pointer doubles as the marker for buttons, and the static_cast is valid only for
    // those entries.
    if (control.text) {
      EXPECT_EQ(static_cast<QAbstractButton*>(control.widget)->text(), FromCp936(control.text));
    }
  }
  EXPECT_TRUE(chart.otherData->isReadOnly());
  EXPECT_FALSE(chart.btUpload->isEnabled());
  std::vector<QWidget*> order{chart.readChart, chart.btDone,   chart.burstChart, chart.btCompare,
                              chart.btSave,    chart.btUpload, chart.otherData};
  // The chart views' own parts (viewports, scroll bars) sit between them in the focus chain.
  std::vector<QWidget*> chain;
  QWidget* widget = order.front();
  // The focus chain is a ring. The walk records just the listed controls and ends on returning to
  // the start or once all seven are found, so a control missing from the chain cannot make it loop
  // forever.
  do {
    if (std::find(order.begin(), order.end(), widget) != order.end()) chain.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != order.front() && chain.size() < order.size());
  EXPECT_EQ(chain, order);
  chart.FormCreate();
  EXPECT_EQ(ToCp936(chart.windowTitle()), "Vesk RW 版本  ");
}

TEST_F(ChartTest, DoneButtonAndWindowCloseSetDone) {
  chart.show();
  chart.btDone->click();
  EXPECT_TRUE(chart.done);
  // Reset so that the second check can pass only through closing the window, not through the
  // earlier click.
  chart.done = false;
  chart.close();
  EXPECT_TRUE(chart.done);
}

}  // namespace
}  // namespace vesk
