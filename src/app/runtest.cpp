/*
 * Turns the calls of a test run into icons, label colours and a progress bar, and cancel requests
 * into a flag the run must poll. BeginRun comes first, then StartStep, ShowProgress and EndStep
 * for a test, and EndRun hides the window. The flag keeps its value after EndRun until the next
 * BeginRun clears it.
 */
#include "app/runtest.h"

#include "app/appimages.h"
#include "views/formstyle.h"
#include "views/qtext.h"

namespace vesk {

TRunTestForm* RunTestForm = nullptr;

TRunTestForm::TRunTestForm() {
  LoadAppImages();
  setupUi(this);
  SetWindowBorder(this, WindowBorder::NoBorderIcons);
  connect(btnCancelOk, &QPushButton::clicked, this, &TRunTestForm::btnCancelOkClick);
}

void TRunTestForm::btnCancelOkClick() {
  cancelRequested = true;
}

// Escape and the window manager's close ask for the cancel the button gives; the window stays.
void TRunTestForm::reject() {
  btnCancelOkClick();
}

// The array follows the order of Step, as does the one in StepLabel; kStepCount is no valid index.
QLabel* TRunTestForm::StepIcon(Step step) const {
  QLabel* const icons[kStepCount] = {imBurst, imCPU, imRand, imRead, imWrite};
  return icons[step];
}

QLabel* TRunTestForm::StepLabel(Step step) const {
  QLabel* const labels[kStepCount] = {lBurst, lCPU, lRand, lRead, lWrite};
  return labels[step];
}

// Label colours are not reset here, so a started step needs its EndStep.
void TRunTestForm::BeginRun(bool withWrite) {
  cancelRequested = false;
  for (int step = 0; step < kStepCount; ++step) StepIcon(Step(step))->setVisible(false);
  lWrite->setVisible(withWrite);
  btnCancelOk->setText(FromCp936("取消"));
  show();
}

void TRunTestForm::StartStep(Step step) {
  StepIcon(step)->setPixmap(imPlay->pixmap());
  StepIcon(step)->setVisible(true);
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  SetTextColour(StepLabel(step), kActiveCaption);
}

void TRunTestForm::ShowProgress(int percent) {
  ProgressBar1->setValue(percent);
}

void TRunTestForm::EndStep(Step step, bool done) {
  StepIcon(step)->setPixmap(done ? imCheck->pixmap() : imX->pixmap());
  ProgressBar1->setVisible(false);
  SetTextColour(StepLabel(step), kWindowText);
}

void TRunTestForm::EndRun() {
  hide();
}

}  // namespace vesk
