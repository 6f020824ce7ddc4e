/*
 * Walks the progress window through runs and checks the icon, label colour and progress bar of its
 * steps. A run goes BeginRun, then StartStep, ShowProgress and EndStep for each step, then EndRun.
 * A cancel, whether by button, Escape or closing, only sets cancelRequested; the window stays
 * until EndRun hides it.
 */
#include "app/runtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "views/formstyle.h"
#include "views/qtext.h"

namespace vesk {
namespace {

using Step = TRunTestForm::Step;

enum Icon { kHidden, kRunning, kPassed, kFailed };

// Finds a step's state by comparing its picture with the form's three source pictures, so these
// must differ from one another. A visible icon that matches none of them also counts as kHidden.
// Visibility is asked relative to the form, so the answer holds while the form itself is hidden.
Icon IconOf(const TRunTestForm& form, Step step) {
  const QLabel* icon = form.StepIcon(step);
  if (!icon->isVisibleTo(&form)) return kHidden;
  QImage shown = icon->pixmap().toImage();
  if (shown == form.imPlay->pixmap().toImage()) return kRunning;
  if (shown == form.imCheck->pixmap().toImage()) return kPassed;
  if (shown == form.imX->pixmap().toImage()) return kFailed;
  return kHidden;
}

// Lists the states in the order of Step, one entry for each step, so the expected vectors have
// five entries.
std::vector<Icon> Icons(const TRunTestForm& form) {
  std::vector<Icon> icons;
  for (int step = 0; step < TRunTestForm::kStepCount; ++step) icons.push_back(IconOf(form, Step(step)));
  return icons;
}

TEST(RunTestForm, LayoutBeforeTheFirstRun) {
  TRunTestForm form;
  EXPECT_EQ(form.size(), QSize(340, 250));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form.windowTitle(), FromCp936("Vesk - 正在执行测试..."));
  EXPECT_EQ(form.btnCancelOk->text(), FromCp936("取消(&C)"));
  EXPECT_EQ(form.btnCancelOk->geometry(), QRect(124, 204, 75, 25));
  EXPECT_EQ(form.imRand->geometry(), QRect(100, 80, 20, 21));
  EXPECT_EQ(form.ProgressBar1->geometry(), QRect(36, 164, 253, 17));
  // These labels only store the pictures that the step icons show, so they must stay hidden
  // themselves.
  for (const QLabel* source : {form.imX, form.imPlay, form.imCheck}) {
    EXPECT_FALSE(source->isVisibleTo(&form));
    EXPECT_EQ(source->pixmap().size(), QSize(20, 20));
  }
  EXPECT_FALSE(form.lWrite->isVisibleTo(&form));
  EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
  EXPECT_FALSE(form.cancelRequested);
}

// Two runs as the test run drives the window: the first without the write test, cancelled during
// its first step; the second with it, every step passing.
TEST(RunTestForm, FollowsTheStepsOfARun) {
  TRunTestForm form;
  form.BeginRun(false);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.btnCancelOk->text(), FromCp936("取消"));
  EXPECT_FALSE(form.lWrite->isVisible());
  EXPECT_EQ(Icons(form), std::vector<Icon>(5, kHidden));

  form.StartStep(TRunTestForm::kBurst);
  EXPECT_EQ(IconOf(form, TRunTestForm::kBurst), kRunning);
  EXPECT_TRUE(form.ProgressBar1->isVisible());
  EXPECT_EQ(form.ProgressBar1->value(), 0);
  EXPECT_EQ(TextColour(form.lBurst), kActiveCaption);
  form.ShowProgress(40);
  EXPECT_EQ(form.ProgressBar1->value(), 40);

  form.btnCancelOk->click();
  EXPECT_TRUE(form.cancelRequested);
  EXPECT_TRUE(form.isVisible()) << "cancel only records the request";
  // The click did not end the step. The code that drives the run does, and a cancelled step is
  // reported as not passed.
  form.EndStep(TRunTestForm::kBurst, false);
  EXPECT_EQ(Icons(form), (std::vector<Icon>{kFailed, kHidden, kHidden, kHidden, kHidden}));
  EXPECT_FALSE(form.ProgressBar1->isVisible());
  EXPECT_EQ(TextColour(form.lBurst), kWindowText);
  form.EndRun();
  EXPECT_FALSE(form.isVisible());

  // Uses the same form again: BeginRun must clear the cancel request and the failed icon that the
  // first run left behind.
  form.BeginRun(true);
  EXPECT_FALSE(form.cancelRequested);
  EXPECT_EQ(form.btnCancelOk->text(), FromCp936("取消"));
  EXPECT_TRUE(form.lWrite->isVisible());
  EXPECT_EQ(Icons(form), std::vector<Icon>(5, kHidden));
  for (int step = 0; step < TRunTestForm::kStepCount; ++step) {
    form.StartStep(Step(step));
    EXPECT_EQ(IconOf(form, Step(step)), kRunning);
    form.ShowProgress(100);
    form.EndStep(Step(step), true);
  }
  EXPECT_EQ(Icons(form), std::vector<Icon>(5, kPassed));
  form.EndRun();
}

TEST(RunTestForm, EscapeAndWindowCloseAskForCancel) {
  TRunTestForm form;
  form.BeginRun(false);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&form, &escape);
  EXPECT_TRUE(form.cancelRequested);
  EXPECT_TRUE(form.isVisible());
  // Cleared by hand, so that the next check can only be met by close() setting the flag itself.
  form.cancelRequested = false;
  form.close();
  EXPECT_TRUE(form.cancelRequested);
  EXPECT_TRUE(form.isVisible());
  form.EndRun();
}

}  // namespace
}  // namespace vesk
