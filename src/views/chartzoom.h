#pragma once

#include <QChart>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <functional>

class QChartView;
class QRubberBand;
class QWidget;
class QValueAxis;

namespace vesk {

// The mouse zoom of a chart view. A drag from left to right and downwards zooms into the dragged
// rectangle; a drag from right to left, or upwards, restores the full view; a right click zooms
// out a step, never beyond the full view. Before the visible ranges change, relabel is called with
// the coming ones (the window labels its axes for what will be visible). The zoom's moves run with
// the given animations; the chart's own animations stay as they are until the first move.
class ChartZoom : public QObject {
 public:
  struct Range {
    double minimum, maximum;
  };
  using Relabel = std::function<void(Range horizontal, Range vertical)>;

  ChartZoom(QChartView* view, QValueAxis* horizontal, QValueAxis* vertical,
            QChart::AnimationOptions animations, Relabel relabel);

  void ZoomIn(const QRectF& plotRect);
  void ZoomOut();
  void Restore();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static Range Widened(Range visible, Range full);
  void LabelFor(Range horizontal, Range vertical);

  QChartView* view_;
  QWidget* viewport_;
  QValueAxis* horizontal_;
  QValueAxis* vertical_;
  QChart::AnimationOptions animations_;
  Relabel relabel_;
  QRubberBand* band_;
  QPoint origin_;
  bool dragging_ = false;
  // The ranges of the full view, taken when a zoom leaves it.
  Range fullHorizontal_{0, 0};
  Range fullVertical_{0, 0};
};

}  // namespace vesk
