#include "views/veskchart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QEvent>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QTextCursor>
#include <QValueAxis>
#include <algorithm>
#include <string>

#include "drive/folderfiles.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "results/collection.h"
#include "stored/storeddisk.h"
#include "vesk_config.h"
#include "views/chartaxis.h"
#include "views/chartzoom.h"
#include "views/driveselect.h"
#include "views/formstyle.h"
#include "views/qtext.h"
#include "views/upddetails.h"
#include "views/webpage.h"

namespace vesk {

TVeskChart* VeskChart = nullptr;

namespace {

const char* const kCredit = "Vesk 驱动器基准测试 - ";

// Room right of the longest bar for its label.
constexpr double kBarLabelRoom = 1.35;
constexpr AxisLabelling kRateLabels{1, 8, 3};
constexpr AxisLabelling kPositionLabels{0.1, 11, 1};
const char* const kRateSuffix = " MB/s";
// Qt Charts stacks the plot area, grid, axes and series at z 0 to 11.
constexpr qreal kBarLabelZ = 100;

// Gives both charts the same look. The title is rich text, hence the line break tag between title
// and subtitle. The plot area background has to be made visible, or its white brush would not
// show.
QChart* PrepareChart(QChartView* view, const char* title, const char* subtitle) {
  QChart* chart = view->chart();
  chart->setTitle(FromCp936(title) + "<br/>" + FromCp936(subtitle));
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(view->palette().button());
  chart->setPlotAreaBackgroundBrush(Qt::white);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setMargins(QMargins(4, 1, 8, 0));
  view->setRenderHint(QPainter::Antialiasing);
  return chart;
}

}  // namespace

TVeskChart::TVeskChart() {
  setupUi(this);
  SetWindowBorder(this, WindowBorder::NoBorderIcons);
  lbTolvar->setText(FromCp936(std::string(kCredit) + VESK_WEB_SERVER));
  SetTextColour(lbTolvar, kActiveCaption);
  lbTolvar->installEventFilter(this);
  otherData->installEventFilter(this);
  QPalette panel = otherData->palette();
  panel.setColor(QPalette::Base, panel.color(QPalette::Button));
  otherData->setPalette(panel);

  // Only the zoom moves the axes: the chart's data show at once, its first frame final.
  QChart* read = PrepareChart(readChart, "连续数据传输率 ", "(数值越大越好)");
  positionAxis_ = new QCategoryAxis;
  rateAxis_ = new QCategoryAxis;
  read->addAxis(positionAxis_, Qt::AlignBottom);
  read->addAxis(rateAxis_, Qt::AlignLeft);
  // While zoomed, the axes are labelled for what is visible.
  new ChartZoom(readChart, positionAxis_, rateAxis_, QChart::GridAxisAnimations,
                [this](ChartZoom::Range across, ChartZoom::Range up) {
                  SetGroupedLabelsOver(positionAxis_, across.minimum, across.maximum, kPositionLabels,
                                       positionUnit_.suffix);
                  SetGroupedLabelsOver(rateAxis_, up.minimum, up.maximum, kRateLabels, kRateSuffix);
                });

  QChart* burst = PrepareChart(burstChart, "突发数据传输率", "(数值越大越好)");
  burstValueAxis_ = new QValueAxis;
  burstValueAxis_->setLabelFormat("%.0f");
  burstCategoryAxis_ = new QBarCategoryAxis;
  burstCategoryAxis_->setLabelsVisible(false);
  burst->addAxis(burstValueAxis_, Qt::AlignBottom);
  burst->addAxis(burstCategoryAxis_, Qt::AlignLeft);
  connect(burst, &QChart::plotAreaChanged, this, &TVeskChart::PlaceBarLabels);

  connect(btDone, &QPushButton::clicked, this, &TVeskChart::btDoneClick);
  connect(btSave, &QPushButton::clicked, this, &TVeskChart::btSaveClick);
  connect(btCompare, &QPushButton::clicked, this, &TVeskChart::btCompareClick);
  connect(btUpload, &QPushButton::clicked, this, &TVeskChart::btUploadClick);
  ClearCharts(false);
}

TVeskChart::~TVeskChart() {
  // Runs while the charts still exist, so the bar labels are deleted here and not a second time by
  // their parent chart.
  ClearCharts(true);
}

void TVeskChart::FormCreate() {
  // Extends the title already set, so a second call would append the version again.
  std::string caption = ToCp936(windowTitle()) + " RW 版本 " + GetFileVersionString(kProgramFile) + " ";
  setWindowTitle(FromCp936(caption));
}

void TVeskChart::btDoneClick() {
  done = true;
}

// Right after a test run its log is still open: the save's lines go there, and its close ends it.
void TVeskChart::btSaveClick() {
  OpenLog(kSaveRunLog);
  if (resultCount > 0 && updateDetails) {
    if (std::unique_ptr<I_VeskDevice> drive{NewWin2kStoredDisk(results[0].get(), nullptr)}) {
      hide();
      updateDetails->Execute(drive.get(), results[0].get(), false);
      show();
    }
  }
  CloseLog();
}

void TVeskChart::btCompareClick() {
  if (!VeskSelect) return;
  VeskSelect->exec();
  // A browser closed without a usable result leaves the shown results as they are.
  std::unique_ptr<I_VeskCollection> picked = VeskSelect->OpenSelectedResult();
  if (!picked) return;
  for (int j = resultCount - 1; j >= 1; --j) results[j].reset();
  resultCount = std::min(resultCount, 1);
  AddResult(picked.release());
}

// Escape and the window manager's close act as the done button; the caller hides the window.
void TVeskChart::reject() {
  btDoneClick();
}

void TVeskChart::otherDataEnter() {
  readChart->setFocus();
}

bool TVeskChart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbTolvar) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      QFont font = lbTolvar->font();
      font.setBold(event->type() == QEvent::Enter);
      lbTolvar->setFont(font);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      OpenMakerPage("/");
    }
  } else if (watched == otherData && event->type() == QEvent::FocusIn) {
    otherDataEnter();
  }
  return QDialog::eventFilter(watched, event);
}

void TVeskChart::ClearCharts(bool freeResults) {
  if (freeResults) {
    for (auto& result : results) result.reset();
    resultCount = 0;
    // A summary without its results would describe curves no longer shown.
    infoLines_.clear();
    otherData->clear();
  }
  QChart* read = readChart->chart();
  read->removeAllSeries();
  // New data show at once; only the zoom animates.
  read->setAnimationOptions(QChart::NoAnimation);
  read->zoomReset();
  readLines_.clear();
  writeLines_.clear();
  leftMaximum_ = 0;
  positionMaximum_ = 0;
  ApplyReadAxes();

  QChart* burst = burstChart->chart();
  for (QGraphicsSimpleTextItem* label : barLabels_) delete label;
  barLabels_.clear();
  bars_.clear();
  burst->removeAllSeries();
  burstCategoryAxis_->clear();
  burstSeries_ = new QHorizontalStackedBarSeries;
  burst->addSeries(burstSeries_);
  burstSeries_->attachAxis(burstValueAxis_);
  burstSeries_->attachAxis(burstCategoryAxis_);
  burstValueAxis_->setRange(0, 1);
  burst->zoomReset();
}

void TVeskChart::AddResult(I_VeskCollection* result) {
  if (!result || resultCount >= kMaxChartResults) return;
  // From here the window owns the result. The slot is filled before the rebuild, so that Held()
  // includes it.
  results[resultCount++].reset(result);
  ClearCharts(false);
  // The setters only store their flags; the buttons follow here, so a flag must be set before the
  // result is added.
  btUpload->setEnabled(uploadEnabled);
  btSave->setEnabled(saveEnabled);
  BuildReadChart();
  BuildWriteSeries();
  BuildBurstChart();
  BuildInfoText();
}

// The pointers stay owned by results and are valid until their slot is reset.
std::vector<I_VeskCollection*> TVeskChart::Held() const {
  std::vector<I_VeskCollection*> held;
  for (int j = 0; j < resultCount; ++j) held.push_back(results[j].get());
  return held;
}

void TVeskChart::BuildReadChart() {
  BuildZoneSeries(ZoneTest::kRead, ResultColours, &readLines_);
}

void TVeskChart::BuildWriteSeries() {
  BuildZoneSeries(ZoneTest::kWrite, WriteColours, &writeLines_);
}

// The unit is decided from the read data each time, so the write lines use the read lines' unit.
void TVeskChart::BuildZoneSeries(ZoneTest test, const QRgb* colours, std::vector<ChartLine>* lines) {
  positionUnit_ = ChoosePositionUnit(Held());
  for (int j = 0; j < resultCount; ++j) {
    ChartLine line;
    // A result without a line for this test is skipped, yet colours go by slot, so the others keep
    // theirs. The colour table therefore needs an entry for each slot.
    if (!BuildZoneLine(results[j].get(), test, colours[j], positionUnit_, &line)) continue;
    AddLineSeries(line);
    lines->push_back(std::move(line));
  }
  // The maxima cover read and write lines together, so the call after the write lines can only
  // widen the axes.
  ApplyReadAxes();
}

void TVeskChart::AddLineSeries(const ChartLine& line) {
  auto* series = new QLineSeries;
  series->setName(FromCp936(line.title));
  QPen pen(QColor::fromRgb(line.colour));
  pen.setWidth(2);
  series->setPen(pen);
  for (const QPointF& point : line.points) {
    series->append(point);
    positionMaximum_ = std::max(positionMaximum_, point.x());
  }
  QChart* read = readChart->chart();
  // The chart takes ownership of the series, which must be added before its axes are attached.
  read->addSeries(series);
  series->attachAxis(positionAxis_);
  series->attachAxis(rateAxis_);
  leftMaximum_ = std::max(leftMaximum_, line.top);
}

void TVeskChart::ApplyReadAxes() {
  SetGroupedLabels(rateAxis_, double(leftMaximum_), kRateLabels, kRateSuffix);
  SetGroupedLabels(positionAxis_, positionMaximum_, kPositionLabels, positionUnit_.suffix);
}

void TVeskChart::BuildBurstChart() {
  bars_ = BuildBurstBars(Held());
  const int count = int(bars_.size());
  QStringList categories;
  for (int i = 0; i < count; ++i) categories << QString::number(i);
  burstCategoryAxis_->append(categories);
  // One bar set per bar, so that every bar has its own colour; the first bar is at the bottom.
  float largest = 0;
  QChart* burst = burstChart->chart();
  for (int i = 0; i < count; ++i) {
    const BurstBar& bar = bars_[i];
    auto* set = new QBarSet(FromCp936(bar.label));
    set->setColor(QColor::fromRgb(bar.colour));
    set->setBorderColor(Qt::black);
    for (int c = 0; c < count; ++c) set->append(c == i ? bar.value : 0);
    burstSeries_->append(set);
    largest = std::max(largest, bar.value);
    auto* label = new QGraphicsSimpleTextItem(FromCp936(bar.label), burst);
    label->setFont(font());
    // Above the plot area's grid lines and the bars, so that no line crosses a label.
    label->setZValue(kBarLabelZ);
    barLabels_.push_back(label);
  }
  burstSeries_->setBarWidth(0.6);
  burstValueAxis_->setRange(0, std::max(largest * kBarLabelRoom, 1.0));
  burstValueAxis_->applyNiceNumbers();
  PlaceBarLabels();
}

// Each bar's label sits right of the bar's end, as a mark beside it.
void TVeskChart::PlaceBarLabels() {
  QChart* burst = burstChart->chart();
  // Both lengths are checked because a plot area change can arrive while BuildBurstChart has set
  // bars_ but not yet made all the labels.
  for (size_t i = 0; i < barLabels_.size() && i < bars_.size(); ++i) {
    // Row i is centred on the value i of the category axis, so this is the middle of the bar's
    // end.
    QPointF end = burst->mapToPosition(QPointF(bars_[i].value, double(i)), burstSeries_);
    QGraphicsSimpleTextItem* label = barLabels_[i];
    label->setPos(end.x() + 4, end.y() - label->boundingRect().height() / 2);
  }
}

void TVeskChart::BuildInfoText() {
  otherData->clear();
  infoLines_ = BuildInfoLines(Held());
  // The first line uses the block an empty document already has; a new block there would leave a
  // blank line on top.
  for (size_t i = 0; i < infoLines_.size(); ++i) AppendInfoLine(infoLines_[i], i > 0);
}

// A styled line sets colour and weight of its own text only; a plain line takes the default format.
void TVeskChart::AppendInfoLine(const InfoLine& line, bool newLine) {
  QTextCursor cursor(otherData->document());
  cursor.movePosition(QTextCursor::End);
  // Fresh formats keep the previous line's colour and weight from carrying over.
  if (newLine) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  QTextCharFormat format;
  if (line.styled) {
    format.setForeground(QColor::fromRgb(line.colour));
    format.setFontWeight(line.bold ? QFont::Bold : QFont::Normal);
  }
  cursor.insertText(FromCp936(line.text), format);
}

}  // namespace vesk
