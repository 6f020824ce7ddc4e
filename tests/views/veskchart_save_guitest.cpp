#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "drive/runlog.h"
#include "results/collection.h"
#include "results/resultkeys.h"
#include "support/fakeclock.h"
#include "support/fakedialogs.h"
#include "support/plantedfiles.h"
#include "support/resultfixture.h"
#include "support/scriptedprocessor.h"
#include "support/workdir.h"
#include "views/savedrecords.h"
#include "views/upddetails.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

using testing::FakeClock;
using testing::FakeDialogs;
using testing::ReadRecords;
using testing::ResultFixture;
using testing::ScriptedProcessor;
using testing::WorkingDirectory;

class ChartSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The details window is reached through this global, so it must point at the fixture's own
    // window before anything is saved.
    updateDetails = &details;
    details.newHardwareQuery = [] { return nullptr; };
    chart.SetSaveEnabled(true);
    chart.show();
  }
  // Runs before the members are destroyed, so the log is closed while its folder still exists and
  // the global never points at a dead window.
  void TearDown() override {
    CloseLog();
    updateDetails = nullptr;
  }

  // Clicks save and confirms the details window where it shows; answers whether it showed.
  bool Save() {
    detailsShown_ = false;
    // Queued before the click, because the click doesn't return while the details window is open;
    // the timer then fires from that window's event loop and closes it.
    QTimer::singleShot(0, &details, [this] {
      if (!details.isVisible()) return;
      detailsShown_ = true;
      EXPECT_FALSE(chart.isVisible());
      details.btDone->click();
    });
    chart.btSave->click();
    QCoreApplication::processEvents();  // where nothing showed, the check runs now and does nothing
    EXPECT_TRUE(chart.isVisible());
    return detailsShown_;
  }

  // The log is closed: a line now goes nowhere.
  static void ExpectLogClosed(const char* name) {
    const std::string before = WorkingDirectory::Read(name);
    LogPrint("after the save");
    EXPECT_EQ(WorkingDirectory::Read(name), before) << name;
  }

  WorkingDirectory folder;
  FakeDialogs dialogs;
  FakeClock clock;
  ScriptedProcessor processor;
  TupdateDetails details;
  TVeskChart chart;
  bool detailsShown_ = false;
};

TEST_F(ChartSaveTest, WithoutAResultOrItsStoredDriveNothingShows) {
  EXPECT_FALSE(Save());
  // Having a result is not enough: without its stored drive, saving ends before either window
  // shows.
  chart.AddResult(ResultFixture().WithoutDrive().Open());
  EXPECT_FALSE(Save());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(WorkingDirectory::Exists("vesksave.log"));
  ExpectLogClosed("vesksave.log");
}

TEST_F(ChartSaveTest, SavesTheFirstResultIntoTheOpenTestRunLog) {
  const ResultFixture first = ResultFixture().Named("first drive");
  ASSERT_TRUE(first.Write("first.vkr"));
  chart.AddResult(OpenCollection("first.vkr").release());
  chart.AddResult(ResultFixture().Named("compared drive").Open());
  OpenLog("vesktest.log");
  // A processor fault while saving leaves a line in the log.
  processor.throwAtLeaf = 1;
  dialogs.savePaths = {"saved.vkc"};
  EXPECT_TRUE(Save());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "first_drive.vkc");
  std::vector<testing::StoredRecord> saved = ReadRecords("saved.vkc");
  ASSERT_EQ(saved.size(), first.records.size() + 3);
  saved.resize(first.records.size());
  EXPECT_EQ(saved, ReadRecords("first.vkr"));
  EXPECT_NE(WorkingDirectory::Read("vesktest.log").find("CPUID"), std::string::npos);
  EXPECT_FALSE(WorkingDirectory::Exists("vesksave.log"));
  ExpectLogClosed("vesktest.log");
  EXPECT_EQ(chart.ResultCount(), 2);
}

// The result is saved; its CSV, which a FIFO planted at its name keeps from being written, is
// named in the save's log and on standard error, and no box shows.
TEST_F(ChartSaveTest, ACsvThatCannotBeWrittenIsNamedInTheLogWithoutABox) {
  chart.AddResult(ResultFixture().Open());
  std::string whyNot;
  ASSERT_TRUE(testing::Plant(testing::Planted::kFifo, "saved.csv", &whyNot)) << whyNot;
  dialogs.savePaths = {"saved.vkc"};
  testing::StandardErrorCapture errors;
  EXPECT_TRUE(Save());
  // The save dialog answers the whole path.
  const std::string csv = folder.Path() + "/saved.csv";
  EXPECT_EQ(errors.Text(), csv + ": No such device or address\n");
  EXPECT_EQ(dialogs.shown.size(), 1u);  // the save dialog alone
  EXPECT_FALSE(details.SaveFailed());
  EXPECT_EQ(ReadRecords("saved.vkc").size(), ResultFixture().records.size() + 3);
  EXPECT_EQ(WorkingDirectory::Read("vesksave.log"), csv + ": No such device or address\r\n");
  EXPECT_EQ(testing::KindAt("saved.csv"), S_IFIFO);
}

}  // namespace
}  // namespace vesk
