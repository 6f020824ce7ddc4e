#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/runtest.h"
#include "bench/benchmark.h"
#include "drive/vesk_device.h"
#include "drive/win2kdisk.h"
#include "offscreenapplication.h"
#include "platform/drivecatalogue.h"
#include "results/collection.h"
#include "runwindows.h"
#include "support/devices.h"
#include "support/fakedialogs.h"
#include "support/workdir.h"
#include "views/answerbrowser.h"
#include "views/driveselect.h"
#include "views/upddetails.h"
#include "views/veskchart.h"

// The windows of these device tests draw text: allocations that Qt, fontconfig and GLib keep for the
// life of the process are theirs (the sanitizer build), as the widget tests' main declares too.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libglib\n";
}

namespace vesk {
namespace {

using testing::LoopDevice;
using testing::WorkingDirectory;

// The zones a stored sequential test holds.
uint32_t StoredZones(I_VeskCollection* result, const char* key) {
  std::unique_ptr<I_Benchmark> rw(NewDiskRwBenchmark({}));
  if (!rw->Load(result, key)) return 0;
  return rw->GetResultCount();
}

// The rows of a CSV section: the lines between its column names and its empty lines.
size_t CsvRows(const std::string& csv, const std::string& title) {
  const std::string header = title + "\r\n";
  size_t at = csv.find(header);
  if (at == std::string::npos) return 0;
  at = csv.find("POSITION\r\n", at) + 10;
  size_t rows = 0;
  for (size_t end; (end = csv.find("\r\n", at)) != std::string::npos && end > at; at = end + 2) ++rows;
  return rows;
}

// A quick run with the real benchmarks on a loop device the test made, from the Run button to the
// chart window, where the result is saved, and back.
TEST(TestRunDevice, QuickRunFromTheMainWindowToTheChartWindow) {
  VESK_REQUIRE_ROOT();
  testing::NeedApplication();
  LoopDevice loop(2ull << 30);
  ASSERT_TRUE(loop.Ok());
  SetDriveAllowList({loop.Name()});
  WorkingDirectory directory;
  testing::FakeDialogs dialogs;
  dialogs.savePaths = {"saved.vkc"};
  {
    testing::RunWindows windows;
    TVeskMain& main = windows.main;
    updateDetails = new TupdateDetails;
    updateDetails->newHardwareQuery = [] { return nullptr; };
    main.FormCreate();
    ASSERT_EQ(main.cbDevice->count(), 1);
    ASSERT_TRUE(main.rbQuick->isChecked());

    size_t readLines = 0;
    size_t readPoints = 0;
    size_t writeLines = 0;
    std::vector<QPointF> points;
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!VeskChart->isVisible() || shown) return;
      shown = true;
      readLines = VeskChart->ReadLines().size();
      readPoints = readLines ? VeskChart->ReadLines()[0].points.size() : 0;
      points = readLines ? VeskChart->ReadLines()[0].points : std::vector<QPointF>();
      writeLines = VeskChart->WriteLines().size();
      QTimer::singleShot(0, updateDetails, [] { updateDetails->btDone->click(); });
      VeskChart->btSave->click();
      VeskChart->btDone->click();
    });
    watch.start(50);
    main.BtnRunTest->click();
    watch.stop();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, testing::FakeDialogs::Kind::Save) << dialogs.shown[0].text;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(main.isVisible());

    std::unique_ptr<I_VeskCollection> result(OpenCollection("temp.vkr"));
    ASSERT_NE(result, nullptr);
    std::vector<std::string> keys;
    char key[kKeyBufferSize];
    for (int more = result->FirstKey(key); more; more = result->NextKey(key)) keys.push_back(key);
    const std::vector<std::string> runKeys = {"VERSION",  "DRIVEID", "VKCACCESS", "VKCCPU",
                                              "VKCBURST", "VKCREAD", "VKCTIME"};
    ASSERT_GT(keys.size(), runKeys.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + runKeys.size()), runKeys);
    for (size_t k = runKeys.size(); k < keys.size(); ++k)
      EXPECT_THAT(keys[k], ::testing::StartsWith("2KDEVINFO"));

    const uint32_t zones = StoredZones(result.get(), "VKCREAD");
    EXPECT_GT(zones, 1u);
    EXPECT_EQ(readLines, 1u);
    EXPECT_EQ(readPoints, zones);
    EXPECT_EQ(writeLines, 0u);
    EXPECT_THAT(WorkingDirectory::Read("event.log"), ::testing::HasSubstr("读取,"));
    EXPECT_THAT(WorkingDirectory::Read("vesktest.log"), ::testing::HasSubstr("结束-\r\n读取\r\n"));

    // The saved result: every record of "temp.vkr", then the user's and the processor's.
    std::unique_ptr<I_VeskCollection> saved(OpenCollection("saved.vkc"));
    ASSERT_NE(saved, nullptr);
    std::vector<std::string> savedKeys;
    for (int more = saved->FirstKey(key); more; more = saved->NextKey(key)) savedKeys.push_back(key);
    std::vector<std::string> expectedKeys = keys;
    for (const char* added : {"VKCUSRSYSTEM", "VKCCPUID", "VKCCPUFREQ"}) expectedKeys.push_back(added);
    EXPECT_EQ(savedKeys, expectedKeys);
    EXPECT_FALSE(WorkingDirectory::Exists("vesksave.log"));
    EXPECT_EQ(CsvRows(WorkingDirectory::Read("saved.csv"), "SEQUENTIAL READ TEST"), zones);

    // The browser lists the run's result with the drive's description and capacity, and viewing it
    // from the main window draws the same read line.
    TVeskSelect browser;
    VeskSelect = &browser;
    browser.cbSource->setCurrentIndex(1);
    const std::vector<QPointF> runPoints = points;
    shown = false;
    testing::AnswerBrowser(0);
    watch.start(50);
    main.btGraph->click();
    watch.stop();
    ASSERT_EQ(browser.Entries().size(), 1u);
    const ResultEntry& entry = browser.Entries()[0];
    EXPECT_EQ(entry.file, "temp.vkr");
    std::unique_ptr<I_VeskDevice> drive(NewWin2kDisk(0, nullptr, 65536));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(entry.model, drive->GetDescription());
    EXPECT_EQ(entry.capacity, 2ull << 30);
    EXPECT_TRUE(shown);
    EXPECT_EQ(points, runPoints);
    EXPECT_TRUE(main.isVisible());
    VeskSelect = nullptr;
    delete updateDetails;
    updateDetails = nullptr;
  }
  ClearDriveAllowList();
}

}  // namespace
}  // namespace vesk
