#include "views/chartzoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>

#include "results/collection.h"
#include "support/resultblocks.h"
#include "support/workdir.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

constexpr uint32_t kMB = 1000000;

// Left and right are positions in MB, bottom and top are rates in MB/s.
struct Ranges {
  double left, right, bottom, top;
};

// The throughput chart of the chart window, showing zones from 0 to 500 MB at up to 80 MB/s.
class ChartZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::WriteResultFile(
        "temp.vkr", {{"DRIVEID", "ATA Disk 500", {}},
                     {"VKCREAD", "0,1,64,65536,4194304,4194304,3",
                      testing::ZoneBlock({{0, 80 * kMB}, {250000000, 70 * kMB}, {500000000, 60 * kMB}})}}));
    window.AddResult(OpenCollection("temp.vkr").release());
    window.show();
    QApplication::processEvents();
    chart = window.readChart->chart();
    x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).front());
    y = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).front());
    ASSERT_TRUE(x && y);
  }

  // A point of the plot area: (0, 0) its top left, (1, 1) its bottom right.
  QPoint At(double across, double down) const {
    // Read afresh on each call, since the plot area can change with the layout.
    QRectF plot = chart->plotArea();
    return window.readChart->mapFromScene(
        QPointF(plot.left() + across * plot.width(), plot.top() + down * plot.height()));
  }
  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) const {
    QWidget* viewport = window.readChart->viewport();
    // A release reports no button as still held, while a press or a move of a drag reports the
    // dragging one.
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  void Drag(QPoint from, QPoint to) const {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, from);
    Mouse(QEvent::MouseMove, Qt::LeftButton, (from + to) / 2);
    Mouse(QEvent::MouseMove, Qt::LeftButton, to);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, to);
  }
  void RightClick() const {
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, At(0.5, 0.5));
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, At(0.5, 0.5));
  }
  // Lets the axes' animations run for a while.
  static void Settle(int ms) {
    // The animations advance only while events are processed, so a plain sleep would leave the
    // axes where they were.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  Ranges Visible() const { return {x->min(), x->max(), y->min(), y->max()}; }

  // Ranges within a pixel's worth of the expected ones.
  void ExpectRanges(Ranges expected) const {
    const Ranges seen = Visible();
    // One pixel of a plot 600 wide and 150 high is worth about 0.83 MB across and 0.57 MB/s
    // upwards.
    EXPECT_NEAR(seen.left, expected.left, 500.0 / 600);
    EXPECT_NEAR(seen.right, expected.right, 500.0 / 600);
    EXPECT_NEAR(seen.bottom, expected.bottom, 85.0 / 150);
    EXPECT_NEAR(seen.top, expected.top, 85.0 / 150);
  }

  // Neighbouring labels of the bottom axis that are visible stand apart by more than their half widths.
  void ExpectBottomLabelsApart() const {
    QFontMetricsF metrics(x->labelsFont());
    // Far left of any label, so the first visible one passes.
    double previousEnd = -1e9;
    int shown = 0;
    for (const QString& label : x->categoriesLabels()) {
      const double value = x->endValue(label);
      // Labels outside the visible range are not drawn and must not count as neighbours.
      if (value < x->min() || value > x->max()) continue;
      const double centre = chart->mapToPosition(QPointF(value, y->min())).x();
      const double half = metrics.horizontalAdvance(label) / 2;
      EXPECT_GT(centre - half, previousEnd) << label.toStdString();
      previousEnd = centre + half;
      ++shown;
    }
    // With fewer than two labels the loop would have compared nothing and the check would pass
    // emptily.
    EXPECT_GE(shown, 2);
  }

  testing::WorkingDirectory directory;
  TVeskChart window;
  QChart* chart = nullptr;
  QCategoryAxis* x = nullptr;
  QCategoryAxis* y = nullptr;
};

TEST_F(ChartZoomTest, DragZoomsInAndAReverseDragRestoresTheFullView) {
  const Ranges full{0, 500, 0, 85};
  ExpectRanges(full);
  Drag(At(0, 0), At(0.5, 0.5));
  EXPECT_TRUE(chart->isZoomed());
  // The drag covers the left half of 0 to 500 and the upper half of 0 to 85, as fractions run
  // downwards from the top.
  ExpectRanges({0, 250, 42.5, 85});
  ExpectBottomLabelsApart();

  struct Case {
    const char* what;
    double fromAcross, fromDown, toAcross, toDown;
  } reverse[] = {
      {"right to left", 0.8, 0.2, 0.2, 0.8},
      {"upwards", 0.2, 0.8, 0.8, 0.2},
      {"right to left and upwards", 0.8, 0.8, 0.2, 0.2},
  };
  for (const Case& c : reverse) {
    SCOPED_TRACE(c.what);
    // Each case zooms in first, so that the reverse drag has a zoom to undo.
    Drag(At(0.25, 0.25), At(0.75, 0.75));
    ASSERT_TRUE(chart->isZoomed());
    Drag(At(c.fromAcross, c.fromDown), At(c.toAcross, c.toDown));
    EXPECT_FALSE(chart->isZoomed());
    ExpectRanges(full);
  }
  // Reversed in the full view, it changes nothing either.
  Drag(At(0.8, 0.8), At(0.2, 0.2));
  ExpectRanges(full);
  ExpectBottomLabelsApart();
}

TEST_F(ChartZoomTest, RightClickZoomsOutNeverBeyondTheFullView) {
  const Ranges full{0, 500, 0, 85};
  RightClick();
  EXPECT_FALSE(chart->isZoomed());
  ExpectRanges(full);

  // Zoomed onto the right end: zooming out keeps the view inside the full range.
  Drag(At(0.8, 0), At(1, 1));
  ExpectRanges({400, 500, 0, 85});
  RightClick();
  // Twice the 100 MB view around its centre, 450, would span 350 to 550; shifted back by 50 it
  // ends at 500 and starts at 300.
  ExpectRanges({300, 500, 0, 85});
  ExpectBottomLabelsApart();
  // If the width keeps doubling, it goes from 200 to 400 and then stops at the full 500, so four
  // clicks also cover clicking with nothing left to zoom out.
  for (int click = 0; click < 4; ++click) {
    RightClick();
    const Ranges seen = Visible();
    EXPECT_GE(seen.left, 0);
    EXPECT_LE(seen.right, 500 + 1e-9);
    EXPECT_GE(seen.bottom, 0);
    EXPECT_LE(seen.top, 85 + 1e-9);
    ExpectBottomLabelsApart();
  }
  EXPECT_FALSE(chart->isZoomed());
  ExpectRanges(full);
}

TEST_F(ChartZoomTest, DeepZoomKeepsItsLabelsApart) {
  for (int step = 0; step < 4; ++step) {
    Drag(At(0.1, 0.1), At(0.6, 0.6));
    SCOPED_TRACE(step);
    ExpectBottomLabelsApart();
  }
  // Each drag keeps half the width, so four leave 500 / 16 = 31.25 MB; the limit of 62.5 leaves
  // room for pixel rounding.
  EXPECT_LT(x->max() - x->min(), 500.0 / 8);
}

// The axes stand at their final places from the first frame on; the zoom moves them.
TEST_F(ChartZoomTest, TheFirstFrameIsFinalAndTheZoomMoves) {
  const QImage first = window.readChart->grab().toImage();
  Settle(1200);
  EXPECT_EQ(window.readChart->grab().toImage(), first);
  Drag(At(0.3, 0), At(0.7, 0.7));
  Settle(100);
  const QImage moving = window.readChart->grab().toImage();
  Settle(1200);
  EXPECT_NE(window.readChart->grab().toImage(), moving);
}

// New labels while the axes still move to the last zoom's ranges (Qt Charts once crashed so).
TEST_F(ChartZoomTest, ZoomingAgainWhileTheAxesStillMove) {
  Drag(At(0.3, 0), At(0.7, 0.7));
  Settle(100);
  Drag(At(0.3, 0), At(0.7, 0.7));
  Settle(100);
  RightClick();
  Settle(100);
  Drag(At(0.7, 0.7), At(0.3, 0.3));
  // This wait is much longer than the others so that the axes come to rest before their ranges are
  // compared.
  Settle(1200);
  EXPECT_FALSE(chart->isZoomed());
  ExpectRanges({0, 500, 0, 85});
  ExpectBottomLabelsApart();
}

}  // namespace
}  // namespace vesk
