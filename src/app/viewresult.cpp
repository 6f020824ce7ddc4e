// Viewing a stored result from the main window: the result browser picks it, the chart window shows
// it without save or upload.
#include "app/viewresult.h"

#include <QCoreApplication>
#include <utility>

#include "app/mainform.h"
#include "views/driveselect.h"
#include "views/veskchart.h"

namespace vesk {

void ShowInChartWindow(std::unique_ptr<I_VeskCollection> result, const ChartCommands& commands) {
  VeskChart->SetUploadAllowed(commands.uploadAllowed);
  VeskChart->SetUploadEnabled(commands.uploadEnabled);
  VeskChart->SetSaveEnabled(commands.saveEnabled);
  VeskChart->ClearCharts(true);
  VeskChart->AddResult(result.release());
  VeskChart->done = false;
  VeskChart->show();
  while (!VeskChart->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  VeskChart->hide();
}

void TVeskMain::btGraphClick() {
  hide();
  VeskSelect->exec();
  if (std::unique_ptr<I_VeskCollection> result = VeskSelect->OpenSelectedResult())
    ShowInChartWindow(std::move(result), {});
  show();
}

}  // namespace vesk
