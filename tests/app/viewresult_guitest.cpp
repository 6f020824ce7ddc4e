/*
 * Clicks the main window's graph button with an answer for the result browser already arranged,
 * and checks that the chosen result is shown alone, with saving and uploading off. The windows are
 * visible only while that click runs, so Watcher copies their state into Seen on their Show events
 * and the test compares it afterwards. Both the program and Watcher find the windows through
 * global pointers, which must be set before the click.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <string>

#include "app/mainform.h"
#include "results/collection.h"
#include "support/resultfixture.h"
#include "support/workdir.h"
#include "views/answerbrowser.h"
#include "views/driveselect.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

using testing::AnswerBrowser;
using testing::kCancelBrowser;

// What the windows looked like while the browser and the chart window were shown.
struct Seen {
  // The defaults are the opposite of what a shown result must give, so a window that never
  // appeared cannot pass for a correct one.
  bool mainHiddenInBrowser = false;
  bool chartShown = false;
  bool mainHiddenInChart = false;
  int results = 0;
  std::string title;
  bool saveEnabled = true;
  bool uploadEnabled = true;
  bool uploadAllowed = true;
};

class Watcher : public QObject {
 public:
  explicit Watcher(Seen& seen) : seen_(seen) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (watched == VeskSelect) seen_.mainHiddenInBrowser = !VeskMain->isVisible();
    if (watched == VeskChart) {
      seen_.chartShown = true;
      seen_.mainHiddenInChart = !VeskMain->isVisible();
      seen_.results = VeskChart->ResultCount();
      // With no read lines the title stays empty and the comparison fails, instead of indexing an
      // empty list.
      seen_.title = VeskChart->ReadLines().empty() ? "" : VeskChart->ReadLines()[0].title;
      seen_.saveEnabled = VeskChart->btSave->isEnabled();
      seen_.uploadEnabled = VeskChart->btUpload->isEnabled();
      seen_.uploadAllowed = VeskChart->UploadAllowed();
      // The zero timer delays the click until this Show event has been handled. Closing the chart
      // window lets the test's click on btGraph finish.
      QTimer::singleShot(0, [] { VeskChart->btDone->click(); });
    }
    return false;
  }

 private:
  Seen& seen_;
};

TEST(ViewStoredResult, TheBrowsersChoiceShowsAloneWithoutSaveOrUpload) {
  testing::WorkingDirectory dir;
  ASSERT_TRUE(testing::WriteSampleResultFolder());
  TVeskMain main;
  TVeskChart chart;
  TVeskSelect browser;
  VeskMain = &main;
  VeskChart = &chart;
  VeskSelect = &browser;
  Seen seen;
  Watcher watcher(seen);
  chart.installEventFilter(&watcher);
  browser.installEventFilter(&watcher);

  struct Case {
    const char* what;
    int source;
    int row;
    const char* title;  // of the read line shown; null: the chart window is not shown
  } cases[] = {
      {"cancel", 2, kCancelBrowser, nullptr},
      {"saved result", 2, 1, "USB Stick - 平均"},
      {"last run", 1, 0, "ATA Disk 500 - 平均"},
      {"library entry", 0, 1, "WDC WD10EZEX - 平均"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What an earlier run left in the chart window goes.
    chart.SetSaveEnabled(true);
    chart.SetUploadEnabled(true);
    chart.SetUploadAllowed(true);
    chart.ClearCharts(true);
    // Two results are left over on purpose: cancelling must keep both, while a choice must replace
    // them.
    chart.AddResult(testing::ResultFixture().Open());
    chart.AddResult(testing::ResultFixture().Open());
    seen = Seen();
    browser.cbSource->setCurrentIndex(c.source);
    main.show();
    // The answer is arranged first because the browser opens and closes within the click below.
    AnswerBrowser(c.row);
    main.btGraph->click();

    EXPECT_TRUE(seen.mainHiddenInBrowser);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(chart.isVisible());
    EXPECT_FALSE(browser.isVisible());
    ASSERT_EQ(seen.chartShown, c.title != nullptr);
    if (!c.title) {
      EXPECT_EQ(chart.ResultCount(), 2);
      continue;
    }
    EXPECT_TRUE(seen.mainHiddenInChart);
    // Merely adding the choice to the two leftovers would give 3.
    EXPECT_EQ(seen.results, 1);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_FALSE(seen.saveEnabled);
    EXPECT_FALSE(seen.uploadEnabled);
    EXPECT_FALSE(seen.uploadAllowed);
    // The result stays with the chart window.
    EXPECT_EQ(chart.ResultCount(), 1);
  }
  // The globals point to local windows, so they are cleared before those are destroyed.
  main.hide();
  VeskSelect = nullptr;
  VeskChart = nullptr;
  VeskMain = nullptr;
}

}  // namespace
}  // namespace vesk
