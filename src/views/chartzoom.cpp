#include "views/chartzoom.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QMouseEvent>
#include <QRubberBand>
#include <QValueAxis>
#include <algorithm>

namespace vesk {

namespace {

// A press and release closer than this is a click, not a drag.
constexpr int kLeastDrag = 4;

}  // namespace

ChartZoom::ChartZoom(QChartView* view, QValueAxis* horizontal, QValueAxis* vertical,
                     QChart::AnimationOptions animations, Relabel relabel)
    : QObject(view),
      view_(view),
      viewport_(view->viewport()),
      horizontal_(horizontal),
      vertical_(vertical),
      animations_(animations),
      relabel_(std::move(relabel)),
      band_(new QRubberBand(QRubberBand::Rectangle, viewport_)) {
  // The view's own rubber band zooms in whichever way it is dragged.
  view->setRubberBand(QChartView::NoRubberBand);
  viewport_->installEventFilter(this);
}

// Qt Charts breaks (reads past a label list) when an axis's labels change while its animation
// runs: the labels for the coming ranges are placed with the animations off, then the ranges move.
void ChartZoom::LabelFor(Range horizontal, Range vertical) {
  QChart* chart = view_->chart();
  chart->setAnimationOptions(QChart::NoAnimation);
  relabel_(horizontal, vertical);
  chart->setAnimationOptions(animations_);
}

void ChartZoom::ZoomIn(const QRectF& plotRect) {
  QChart* chart = view_->chart();
  QRectF rect = plotRect.intersected(chart->plotArea());
  if (rect.width() < 1 || rect.height() < 1 || chart->series().isEmpty()) return;
  if (!chart->isZoomed()) {
    fullHorizontal_ = {horizontal_->min(), horizontal_->max()};
    fullVertical_ = {vertical_->min(), vertical_->max()};
  }
  QAbstractSeries* series = chart->series().front();
  const QPointF low = chart->mapToValue(rect.bottomLeft(), series);
  const QPointF high = chart->mapToValue(rect.topRight(), series);
  LabelFor({low.x(), high.x()}, {low.y(), high.y()});
  chart->zoomIn(rect);
}

// Twice the visible span about its centre, moved and cut to lie within the full range.
ChartZoom::Range ChartZoom::Widened(Range visible, Range full) {
  const double span = 2 * (visible.maximum - visible.minimum);
  if (span >= full.maximum - full.minimum) return full;
  const double centre = (visible.minimum + visible.maximum) / 2;
  const double minimum = std::clamp(centre - span / 2, full.minimum, full.maximum - span);
  return {minimum, minimum + span};
}

void ChartZoom::ZoomOut() {
  QChart* chart = view_->chart();
  if (!chart->isZoomed()) return;
  Range horizontal = Widened({horizontal_->min(), horizontal_->max()}, fullHorizontal_);
  Range vertical = Widened({vertical_->min(), vertical_->max()}, fullVertical_);
  if (horizontal.minimum == fullHorizontal_.minimum && horizontal.maximum == fullHorizontal_.maximum &&
      vertical.minimum == fullVertical_.minimum && vertical.maximum == fullVertical_.maximum) {
    Restore();
    return;
  }
  LabelFor(horizontal, vertical);
  horizontal_->setRange(horizontal.minimum, horizontal.maximum);
  vertical_->setRange(vertical.minimum, vertical.maximum);
}

void ChartZoom::Restore() {
  QChart* chart = view_->chart();
  if (!chart->isZoomed()) return;
  LabelFor(fullHorizontal_, fullVertical_);
  chart->zoomReset();
}

bool ChartZoom::eventFilter(QObject* watched, QEvent* event) {
  // The view itself is not asked: the filter also sees the viewport's events while the view is
  // being destroyed.
  if (watched != viewport_) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint at = mouse->position().toPoint();
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() == Qt::LeftButton && view_->chart()->plotArea().contains(mouse->position())) {
      origin_ = at;
      dragging_ = true;
      band_->setGeometry(QRect(origin_, QSize()));
      band_->show();
      return true;
    }
    return mouse->button() == Qt::RightButton;
  }
  if (type == QEvent::MouseMove) {
    if (!dragging_) return false;
    band_->setGeometry(QRect(origin_, at).normalized());
    return true;
  }
  if (mouse->button() == Qt::RightButton) {
    ZoomOut();
    return true;
  }
  if (mouse->button() != Qt::LeftButton || !dragging_) return false;
  dragging_ = false;
  band_->hide();
  const QPoint drag = at - origin_;
  if (std::max(std::abs(drag.x()), std::abs(drag.y())) < kLeastDrag) return true;
  if (drag.x() < 0 || drag.y() < 0)
    Restore();
  else
    ZoomIn(QRectF(origin_, at));
  return true;
}

}  // namespace vesk
