#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/benchmarkfactories.h"
#include "app/runtest.h"
#include "drive/hardwarequery.h"
#include "net/httpget.h"
#include "ui_mainform.h"
#include "vesk_config.h"

namespace vesk {

class I_VeskDevice;
class I_VeskEventLog;

// What the refresh saw of one listed drive, so that the test run can refuse a drive that is no longer
// the one the user picked: the list text as CP936 bytes and the identity of the device behind it.
struct ListedDrive {
  std::string text;
  uint64_t device = 0;   // dev_t
  uint64_t diskseq = 0;  // 0 where the kernel keeps none
};

// The main window: the drive list, the test options and the buttons of the program.
class TVeskMain : public QDialog, public Ui::TVeskMain {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 256;
  // Drive numbers the refresh tries, in ascending order.
  static constexpr uint32_t kDriveNumbersProbed = 31;

  TVeskMain();

  void RefreshDriveList();
  void FormCreate();
  void BtnRefreshClick();
  void cbDeviceChange();
  void lbTolvarClick();
  void btHelpClick();

  // Line i of cbDevice shows physical drive driveNumber[i], as listedDrive[i] describes it.
  std::array<int32_t, kMaxLines> driveNumber{};
  std::array<ListedDrive, kMaxLines> listedDrive{};

  // Where the refresh asks for the installed devices (tests point it at a fake tree).
  std::function<std::unique_ptr<I_VeskHardwareQuery>()> newHardwareQuery = [] { return NewHardwareQuery(); };

  // Set at program start; the first refresh of the process logs to "veskinit.log" and clears it.
  static inline bool firstRefresh = true;

  // The test run (testrun.cpp).
  void BtnRunTestClick();
  bool RunAllTests(I_VeskDevice* drive, I_VeskEventLog* eventLog);
  bool RunBenchmarkStep(I_Benchmark* benchmark, I_VeskDevice* drive, I_VeskEventLog* eventLog,
                        const char* name, TRunTestForm::Step step);
  void ShowLastResult();
  // A stored result picked in the result browser, shown in the chart window (viewresult.cpp).
  void btGraphClick();
  // The zone size of the full test on a drive of capacity bytes.
  static uint32_t FullTestZoneBytes(uint64_t capacity);

  // Where the run gets its benchmarks (tests give it fakes).
  BenchmarkFactories newBenchmark;

  // The update check (updatecheck.cpp): fetches file name of the web folder into the working
  // directory within limits (by default those of a result library) while the wait window shows
  // waitText (or "下载文件: " and the name).
  void btUpdatesClick();
  bool DownloadFile(const char* name, const char* waitText, const TransferLimits& limits = {});
  // The host of the web folder and the downloader of the check, given the limits of each download
  // (tests point them at a local server and shorten the limits).
  std::string webServer = VESK_WEB_SERVER;
  std::function<std::unique_ptr<I_VeskHttpGet>(const TransferLimits&)> newHttpGet =
      [](const TransferLimits& limits) { return NewHttpGet(limits); };

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormClose();
  bool CheckRunnable(I_VeskDevice* drive, int line);

  // The benchmark whose worker runs while a step polls it.
  I_Benchmark* runningBenchmark_ = nullptr;
};

// The one main window, created first at start-up.
extern TVeskMain* VeskMain;

}  // namespace vesk
