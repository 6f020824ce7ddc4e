// Starts Vesk as the program starts and saves a PNG of each window it can show into the folder
// given on the command line (scripts/screenshot runs it under Xvfb). Not part of the program.
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "app/application.h"
#include "app/environment.h"
#include "app/formlicense.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "app/startup.h"
#include "platform/textfile.h"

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

void SaveWindows() {
  Save(vesk::VeskMain, "main.png");
  ShowSampleRun();
  Save(vesk::RunTestForm, "progress.png");
  vesk::RunTestForm->EndRun();
  Save(vesk::frmLicense, "license.png");
  vesk::frmLicense->hide();
  vesk::VeskMain->close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  vesk::TextFile trace;
  trace.Open(vesk::kTraceFileName, vesk::TextFile::Mode::kTruncate);
  vesk::VeskApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  folder = QString::fromLocal8Bit(argv[1]);
  QTimer::singleShot(500, SaveWindows);
  return vesk::StartUp(application, trace, vesk::SystemEnvironment());
}
