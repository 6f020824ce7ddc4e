#pragma once

#include <QDialog>

#include "ui_runtest.h"

class QLabel;

namespace vesk {

// The progress window of a test run: one line per test with a status icon, the running test's
// progress bar and the cancel button. It only shows what the run sets and records the cancel request.
class TRunTestForm : public QDialog, public Ui::TRunTestForm {
  Q_OBJECT

 public:
  enum Step { kBurst, kCpu, kRandom, kRead, kWrite, kStepCount };

  TRunTestForm();

  void btnCancelOkClick();

  // What the run does with the window.
  void BeginRun(bool withWrite);
  void StartStep(Step step);
  void ShowProgress(int percent);
  void EndStep(Step step, bool done);
  void EndRun();

  QLabel* StepIcon(Step step) const;
  QLabel* StepLabel(Step step) const;

  bool cancelRequested = false;

 protected:
  void reject() override;
};

extern TRunTestForm* RunTestForm;

}  // namespace vesk
