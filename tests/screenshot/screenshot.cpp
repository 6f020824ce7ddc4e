// Starts Vesk as the program starts and saves a PNG of each window it can show into the folder
// given on the command line (scripts/screenshot runs it under Xvfb). Not part of the program.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/environment.h"
#include "app/formlicense.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "app/startup.h"
#include "platform/drivecatalogue.h"
#include "results/collection.h"
#include "support/recordeddrive.h"
#include "support/resultblocks.h"
#include "support/resultfixture.h"
#include "views/dialogs.h"
#include "views/driveselect.h"
#include "views/frmupload.h"
#include "views/qtext.h"
#include "views/upddetails.h"
#include "views/veskchart.h"

// Allocations that Qt, fontconfig, GLib and D-Bus keep for the life of the process (the sanitizer
// build).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libglib\nleak:libdbus\n";
}

namespace {

QString folder;

void Save(QWidget* window, const char* name) {
  window->show();
  window->raise();
  QCoreApplication::processEvents();
  QString path = QDir(folder).filePath(name);
  if (window->grab().save(path))
    std::printf("%s\n", qPrintable(path));
  else
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
}

// A run in progress: the burst test passed, the CPU test is running.
void ShowSampleRun() {
  using vesk::RunTestForm;
  RunTestForm->BeginRun(true);
  RunTestForm->StartStep(vesk::TRunTestForm::kBurst);
  RunTestForm->EndStep(vesk::TRunTestForm::kBurst, true);
  RunTestForm->StartStep(vesk::TRunTestForm::kCpu);
  RunTestForm->ShowProgress(40);
}

// A result as a run of a 500 GB disk leaves it: read and write lines falling towards the inner
// tracks, a burst rate between the reference interfaces.
bool WriteSampleResult(const char* path) {
  using namespace vesk::testing;
  std::vector<ZoneRow> read;
  std::vector<ZoneRow> write;
  constexpr int kZones = 64;
  for (int zone = 0; zone < kZones; ++zone) {
    const uint64_t offset = uint64_t(zone) * 500000000000ull / kZones;
    const double fall = double(zone) / kZones;
    read.push_back({offset, uint32_t((162.4 - 78.0 * fall + (zone % 3) * 1.3) * 1e6)});
    write.push_back({offset, uint32_t((151.0 - 74.0 * fall - (zone % 4) * 1.1) * 1e6)});
  }
  return WriteResultFile(path, {{"VERSION", "3.0.1.0", {}},
                                {"DRIVEID", "ST3500418AS CC38 (SATA, 500.1 GB)", {}},
                                {"VKCACCESS", "512", RAccessBlock(1389)},
                                {"VKCCPU", "65536,5000,5000", CpuBlock(21, 88)},
                                {"VKCBURST", "131072,32768,32", BurstBlock({{1, 131072, 200ull * 1000000}})},
                                {"VKCREAD", "0,1,64,65536,4194304,4194304,64", ZoneBlock(read)},
                                {"VKCWRITE", "1,1,64,65536,4194304,4194304,64", ZoneBlock(write)},
                                {"VKCTIME", std::nullopt, TimeBlock(1766300000)}});
}

// The picture of the chart is taken once its window has had time for any movement of its own.
void Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void SaveChart() {
  using vesk::VeskChart;
  if (!WriteSampleResult("temp.vkr")) {
    std::fprintf(stderr, "could not write the sample result\n");
    return;
  }
  VeskChart->SetUploadAllowed(false);
  VeskChart->SetUploadEnabled(true);
  VeskChart->SetSaveEnabled(true);
  VeskChart->ClearCharts(true);
  VeskChart->AddResult(vesk::OpenCollection("temp.vkr").release());
  VeskChart->show();
  // The first frame shows the axes where they stay.
  Save(VeskChart, "chart-first-frame.png");
  Settle(1500);
  Save(VeskChart, "chart.png");
  Save(VeskChart->burstChart, "burst.png");
  VeskChart->hide();
}

// The main window with its drive list dropped down, as the screen shows them together.
void SaveDriveList() {
  using vesk::VeskMain;
  VeskMain->cbDevice->showPopup();
  QCoreApplication::processEvents();
  QWidget* popup = VeskMain->cbDevice->view()->window();
  const QRect area = VeskMain->frameGeometry().united(popup->frameGeometry());
  QString path = QDir(folder).filePath("drives.png");
  if (VeskMain->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path))
    std::printf("%s\n", qPrintable(path));
  else
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
  VeskMain->cbDevice->hidePopup();
}

// The browser on the saved results of the tests' sample folder, the one with the user's details
// selected.
void SaveBrowser() {
  using vesk::VeskSelect;
  if (!vesk::testing::WriteSampleResultFolder()) {
    std::fprintf(stderr, "could not write the sample results\n");
    return;
  }
  VeskSelect->cbSource->setCurrentIndex(2);
  VeskSelect->show();
  VeskSelect->lvData->setCurrentItem(VeskSelect->lvData->topLevelItem(1));
  Save(VeskSelect, "browser.png");
  VeskSelect->hide();
}

// The details window is modal: it is pictured from inside its dialog and then cancelled.
void SaveDetails(bool uploadMode, const char* name) {
  using vesk::updateDetails;
  vesk::testing::RecordedDrive drive;
  drive.description = "ST3500418AS CC38 (SATA)";
  std::unique_ptr<vesk::I_VeskCollection> result(vesk::OpenCollection("temp.vkr"));
  if (!result) return;
  QTimer::singleShot(200, updateDetails, [name] {
    Save(updateDetails, name);
    updateDetails->btCancel->click();
  });
  updateDetails->Execute(&drive, result.get(), uploadMode);
}

// The save dialog as the chart window shows it, proposing the name of a file that exists, and its
// question whether to replace that file; both are answered No.
void SaveSaveDialog() {
  std::ofstream("sample.vkc") << "sample";
  QTimer::singleShot(300, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    Save(dialog, "save.png");
    QTimer::singleShot(300, dialog, [dialog] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Save(box, "save-overwrite.png");
        box->button(QMessageBox::No)->click();
      }
      QTimer::singleShot(0, dialog, &QFileDialog::reject);
    });
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  vesk::SaveDialogRequest request;
  request.defaultExt = "vkc";
  request.filter = "Vesk 用户数据|*.vkc";
  request.fileName = "sample";
  std::string path;
  vesk::Dialogs().SaveFileName(request, path);
}

// The whole screen while the details window's "原因?" box is open: the box, its text wrapped, is
// centred on the screen. The box answerer closes it a second after it showed.
void SaveWhyBox() {
  using vesk::updateDetails;
  vesk::testing::RecordedDrive drive;
  drive.description = "ST3500418AS CC38 (SATA)";
  std::unique_ptr<vesk::I_VeskCollection> result(vesk::OpenCollection("temp.vkr"));
  if (!result) return;
  QTimer::singleShot(200, updateDetails, [] {
    QTimer::singleShot(400, qApp, [] {
      QString path = QDir(folder).filePath("why-box.png");
      if (QGuiApplication::primaryScreen()->grabWindow(0).save(path))
        std::printf("%s\n", qPrintable(path));
      else
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    });
    updateDetails->btWhy->click();
    updateDetails->btCancel->click();
  });
  updateDetails->Execute(&drive, result.get(), true);
}

void SaveWindows() {
  Save(vesk::VeskMain, "main.png");
  SaveDriveList();
  ShowSampleRun();
  Save(vesk::RunTestForm, "progress.png");
  vesk::RunTestForm->EndRun();
  Save(vesk::frmLicense, "license.png");
  vesk::frmLicense->hide();
  SaveChart();
  SaveBrowser();
  SaveDetails(false, "details.png");
  SaveDetails(true, "details-upload.png");
  SaveSaveDialog();
  SaveWhyBox();
  vesk::formUpload->ShowWaitText(vesk::FromCp936("正在检查新的基准数据和 Vesk 更新。"));
  Save(vesk::formUpload, "wait.png");
  vesk::formUpload->hide();
  vesk::VeskMain->close();
}

// Start-up creates the windows one after the other, and a box it shows on the way (the licence
// error where "license.rtf" is missing) runs a loop of its own while the later windows do not exist
// yet. The pictures are taken once the last window exists and no box is open, from a timer of the
// main window, so that nothing fires once the windows are gone.
void SaveWindowsOnceStarted() {
  if (!vesk::formUpload || QApplication::activeModalWidget()) {
    QTimer::singleShot(100, qApp, SaveWindowsOnceStarted);
    return;
  }
  QTimer::singleShot(500, vesk::VeskMain, SaveWindows);
}

// Nobody is there to answer the program's message boxes (a refusal, the licence error): each is
// named on standard error and answered as its escape key would, from a timer of its own. It stays
// open for a second, as a box does before a person answers it, longer than the pictures wait for.
class BoxAnswerer : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QMessageBox* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
    if (box) {
      QTimer::singleShot(1000, box, [box] {
        std::fprintf(stderr, "answered the box \"%s\"\n", box->text().toUtf8().constData());
        if (QAbstractButton* button = box->escapeButton())
          button->click();
        else
          box->reject();
      });
    }
    return QObject::eventFilter(watched, event);
  }
};

// The drives the main window lists: only the kernel names in "screenshot-drives" of the working
// folder (scripts/screenshot makes loop devices for it), none without that file.
void RestrictDrives() {
  std::ifstream file("screenshot-drives");
  std::vector<std::string> names;
  for (std::string name; file >> name;) names.push_back(name);
  vesk::SetDriveAllowList(names);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  vesk::VeskApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  folder = QString::fromLocal8Bit(argv[1]);
  RestrictDrives();
  BoxAnswerer answerer;
  application.installEventFilter(&answerer);
  SaveWindowsOnceStarted();
  return vesk::StartInWorkingFolder(application, vesk::SystemEnvironment());
}
