#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/sendbenchemail.h"
#include "ui_veskchart.h"
#include "vesk_config.h"
#include "views/chartdata.h"

class QCategoryAxis;
class QBarCategoryAxis;
class QValueAxis;
class QHorizontalStackedBarSeries;
class QGraphicsSimpleTextItem;

namespace vesk {

class I_VeskCollection;

// The chart window: up to four stored results side by side as read and write throughput lines, burst
// bars among three reference interfaces and a coloured text summary. The window owns the results it
// holds; every view is rebuilt from them alone.
class TVeskChart : public QDialog, public Ui::TVeskChart {
  Q_OBJECT

 public:
  TVeskChart();
  ~TVeskChart() override;

  // true also deletes the held results and empties the text panel.
  void ClearCharts(bool freeResults);
  // Takes ownership and rebuilds every view; with no result, or four held, nothing changes (the
  // result then stays the caller's).
  void AddResult(I_VeskCollection* result);

  void SetUploadAllowed(bool allowed) { uploadAllowed = allowed; }
  void SetUploadEnabled(bool enabled) { uploadEnabled = enabled; }
  void SetSaveEnabled(bool enabled) { saveEnabled = enabled; }

  void FormCreate();
  void btDoneClick();
  // The text panel never keeps the focus: entering it makes the read chart the active control.
  void otherDataEnter();
  // Saves the first held result with the user's details (the details window in save mode).
  void btSaveClick();
  // Compares the first held result with one picked in the result browser, in place of any result
  // compared before.
  void btCompareClick();

  // The result upload (resultupload.cpp) and where it mails, given the limits of the mail (tests
  // point them at a local sink).
  void btUploadClick();
  std::string mailServer = VESK_MAIL_SERVER;
  std::string resultsMailbox = VESK_RESULTS_MAILBOX;
  std::function<std::unique_ptr<I_VeskSendBenchEmail>(const TransferLimits&)> newSendBenchEmail =
      [this](const TransferLimits& limits) { return NewSendBenchEmail(mailServer.c_str(), limits); };

  int ResultCount() const { return resultCount; }
  I_VeskCollection* Result(int index) const { return results[index].get(); }
  bool UploadAllowed() const { return uploadAllowed; }

  // What the last rebuild drew.
  const std::vector<ChartLine>& ReadLines() const { return readLines_; }
  const std::vector<ChartLine>& WriteLines() const { return writeLines_; }
  const char* PositionSuffix() const { return positionUnit_.suffix; }
  uint64_t LeftAxisMaximum() const { return leftMaximum_; }
  const std::vector<BurstBar>& Bars() const { return bars_; }
  const std::vector<InfoLine>& InfoLines() const { return infoLines_; }

  // Set by the done button; the caller clears it before showing the window and polls it.
  bool done = false;

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildReadChart();
  void BuildWriteSeries();
  void BuildZoneSeries(ZoneTest test, const QRgb* colours, std::vector<ChartLine>* lines);
  void BuildBurstChart();
  void BuildInfoText();
  void AddLineSeries(const ChartLine& line);
  void ApplyReadAxes();
  void PlaceBarLabels();
  void AppendInfoLine(const InfoLine& line, bool newLine);
  std::vector<I_VeskCollection*> Held() const;

  std::array<std::unique_ptr<I_VeskCollection>, kMaxChartResults> results;
  int resultCount = 0;
  bool uploadAllowed = false;
  bool uploadEnabled = false;
  bool saveEnabled = false;

  QCategoryAxis* positionAxis_;
  QCategoryAxis* rateAxis_;
  QValueAxis* burstValueAxis_;
  QBarCategoryAxis* burstCategoryAxis_;
  QHorizontalStackedBarSeries* burstSeries_ = nullptr;
  std::vector<QGraphicsSimpleTextItem*> barLabels_;

  PositionUnit positionUnit_{1e-6, "MB"};
  uint64_t leftMaximum_ = 0;
  double positionMaximum_ = 0;
  std::vector<ChartLine> readLines_;
  std::vector<ChartLine> writeLines_;
  std::vector<BurstBar> bars_;
  std::vector<InfoLine> infoLines_;
};

extern TVeskChart* VeskChart;

}  // namespace vesk
