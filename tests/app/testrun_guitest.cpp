#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <QTimer>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/runtest.h"
#include "drive/vesk_device.h"
#include "platform/systemfault.h"
#include "results/collection.h"
#include "support/fakeclock.h"
#include "support/fakedialogs.h"
#include "support/fakedriveplatform.h"
#include "support/plantedfiles.h"
#include "support/resultblocks.h"
#include "support/workdir.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

using testing::FakeDialogs;
using testing::WorkingDirectory;

// Expected when the chosen line no longer fits its drive: the drive does not open, its description
// has changed, or another disk now has the same description.
const char* const kDriveChanged = "驱动器可能已经被添加/删除，请选择其它驱动器。";
const char* const kNoMediaText = "驱动器中无介质，请插入介质并单击“刷新”或选择其它驱动器。";
const char* const kWriteRefused = "写入已启用，但 Vesk 无法写入到此驱动器。";
const char* const kConfirm =
    "您已经选择对可移动的驱动器进行写入测试。Vesk 写入测试将覆盖此驱动器上的所有数据，要继续测试吗?";
// One text for a failed step, a cancelled one and a result that could not be stored; the details
// go to the logs.
const char* const kRunFailed = "在测试期间出错或用户取消了测试。";
// Shown for a C++ exception only. A system fault is logged without a box.
const char* const kRunException = "在测试期间程序(异常)出错。";

// Finds no devices, so the refresh log does not depend on the machine that runs the tests.
class NoHardware : public I_VeskHardwareQuery {
 public:
  void AddClass(const char*) override {}
  const char* First(int) override { return nullptr; }
  const char* Next() override { return nullptr; }
};

// What the fake benchmarks of one run saw and did.
struct RunRecord {
  std::vector<std::string> created;  // "BURST 131072,32768,125,262144,1,32,0", ...
  std::vector<std::string> started;
  std::vector<std::string> cancelled;
  std::vector<std::string> deleted;
  // Benchmarks destroyed in the middle of their work. It must stay empty, because a run has to
  // cancel a step before it deletes it.
  std::vector<std::string> runningWhenDeleted;
};

// How a fake benchmark behaves once started.
struct Script {
  // The defaults describe a step that passes: the first GetState after the start answers running,
  // the second kDone. With polls at 1000 a step in practice ends only by a cancel or an exception.
  uint32_t finalState = kDone;
  int polls = 1;             // GetState answers Running this many times first
  bool clickCancel = false;  // presses the progress window's cancel button at its first poll
  bool saveFails = false;
  bool throwStd = false;     // its first progress poll throws std::runtime_error
  bool throwFault = false;   // ... or a SystemFault
  // Zero starts the step without touching the drive; other values give the event file a transfer
  // to report.
  uint32_t readSectors = 0;  // sectors read from the drive when it starts
};

// A benchmark without a worker: its state moves on only when GetState is called, so a run takes
// the same course each time. It notes its life in a RunRecord that belongs to the fixture and must
// outlive it.
class FakeBenchmark : public I_Benchmark {
 public:
  FakeBenchmark(std::string name, Script script, RunRecord& record)
      : name_(std::move(name)), script_(script), record_(record) {}
  ~FakeBenchmark() override {
    record_.deleted.push_back(name_);
    // Still running means started, not cancelled and polled fewer times than scripted. With polls
    // at 1000, a step deleted after its first poll without a cancel is caught here.
    if (started_ && !cancelled_ && polled_ < script_.polls) record_.runningWhenDeleted.push_back(name_);
  }
  void Start(I_VeskDevice* device) override {
    started_ = true;
    record_.started.push_back(name_);
    if (script_.readSectors) device->ReadSectors(0, script_.readSectors, nullptr);
  }
  void Cancel() override {
    // Repeated cancels are noted once, so the tests do not depend on how often the run asks.
    if (!cancelled_) record_.cancelled.push_back(name_);
    cancelled_ = true;
  }
  uint32_t GetState() override {
    // A cancel wins over the scripted end, even if the polls are used up.
    if (cancelled_) return kCancelled;
    // Before the start the short circuit leaves polled_ alone, so early calls do not use up the
    // scripted polls.
    if (!started_ || polled_++ < script_.polls) return kRunning;
    return script_.finalState;
  }
  uint32_t GetResultCount() override { return 0; }
  bool GetResult(uint32_t, uint32_t, uint64_t*) override { return false; }
  int32_t GetProgress() override {
    // The scripted troubles strike here because the run asks for progress while a step is going,
    // so they hit it in the middle of that step.
    if (script_.throwStd) throw std::runtime_error("fake fault");
    if (script_.throwFault) throw SystemFault{kAccessViolation};
    if (script_.clickCancel) RunTestForm->btnCancelOk->click();
    return 50;
  }
  bool Save(I_VeskCollection* collection, const char* key) override {
    // The record is put first and the failure reported afterwards. The result then already holds
    // the record, and the run must still discard it and keep the previous file.
    return collection->Put(key, name_.c_str(), 0, nullptr) && !script_.saveFails;
  }
  bool Load(I_VeskCollection*, const char*) override { return false; }

 private:
  std::string name_;
  Script script_;
  RunRecord& record_;
  bool started_ = false;
  bool cancelled_ = false;
  int polled_ = 0;
};

// Joins the values with commas, so {512, 0} becomes "512,0"; the empty text marks the first value,
// which gets no comma.
std::string Args(std::initializer_list<uint32_t> values) {
  std::string text;
  for (uint32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

// What the chart window held while it was shown.
struct ChartSeen {
  bool shown = false;
  int results = 0;
  bool uploadAllowed = false;
  bool uploadEnabled = false;
  bool saveEnabled = false;
  bool mainHidden = false;
  bool progressHidden = false;
};

// Copies the chart window's state at the moment it is shown, while the main and progress windows
// are in the state the user would see. Without its click on Done, nothing would close the chart.
class ChartWatcher : public QObject {
 public:
  explicit ChartWatcher(ChartSeen& seen) : seen_(seen) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == VeskChart && event->type() == QEvent::Show) {
      // The values are matched to the fields of ChartSeen by position. Most are bool, so a changed
      // order would compile and swap them silently.
      seen_ = {true,
               VeskChart->ResultCount(),
               VeskChart->UploadAllowed(),
               VeskChart->btUpload->isEnabled(),
               VeskChart->btSave->isEnabled(),
               !VeskMain->isVisible(),
               !RunTestForm->isVisible()};
      // Delayed until the event loop turns, because the window is still being shown while this
      // event is handled.
      QTimer::singleShot(0, [] { VeskChart->btDone->click(); });
    }
    // False passes the event on, so the window handles it as usual.
    return false;
  }

 private:
  ChartSeen& seen_;
};

// Lists the keys in stored order. A file that cannot be opened gives an empty list, so callers
// check the size before they take a range from it.
std::vector<std::string> StoredKeys(const char* path) {
  std::vector<std::string> keys;
  std::unique_ptr<I_VeskCollection> file(OpenCollection(path));
  if (!file) return keys;
  char key[kKeyBufferSize];
  for (int more = file->FirstKey(key); more; more = file->NextKey(key)) keys.push_back(key);
  return keys;
}

const std::vector<std::string> kPreviousKeys = {"VERSION", "DRIVEID", "PREVIOUS"};

class TestRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TVeskMain::firstRefresh = false;
    RunTestForm = new TRunTestForm;
    VeskChart = new TVeskChart;
    VeskChart->installEventFilter(&watcher);
    main.newHardwareQuery = [] { return std::make_unique<NoHardware>(); };
    VeskMain = &main;
    main.newBenchmark.burst = [this](const BurstParameters& p) {
      return Make("BURST",
                  Args({p.maxBlock, p.minBlock, p.sleepMs, p.preBytes, p.preCount, p.samples, p.write}));
    };
    main.newBenchmark.cpu = [this](const CpuParameters& p) {
      return Make("CPU", Args({p.idleMs, p.loadMs, p.readBlock}));
    };
    main.newBenchmark.randomAccess = [this](const RAccessParameters& p) {
      return Make("RACCESS", Args({p.samples, p.sequential}));
    };
    main.newBenchmark.diskRw = [this](const DiskRwParameters& p) {
      return Make(p.write ? "WRITE" : "READ", Args({p.write, p.sampled, p.blockBytes, p.maxZones, p.preBytes,
                                                    p.measuredBytes, p.alignBytes}));
    };
    // The previous run's result, which a failed run must leave as it was.
    ASSERT_TRUE(testing::WriteResultFile(
        "temp.vkr", {{"VERSION", "1", {}}, {"DRIVEID", "old", {}}, {"PREVIOUS", "", testing::TimeBlock(1)}}));
    previous = WorkingDirectory::Read("temp.vkr");
    WorkingDirectory::Write("event.log", "old events");
  }
  void TearDown() override {
    VeskMain = nullptr;
    delete VeskChart;
    VeskChart = nullptr;
    delete RunTestForm;
    RunTestForm = nullptr;
  }

  std::unique_ptr<I_Benchmark> Make(const std::string& name, const std::string& args) {
    record.created.push_back(name + " " + args);
    return std::make_unique<FakeBenchmark>(name, scripts[name], record);
  }

  void Refresh() { main.RefreshDriveList(); }

  // Clicks Run; answers what the user was shown.
  std::vector<std::string> Run() {
    // Removed first, so that finding the file afterwards proves that this run refreshed the list.
    std::remove("veskrefresh.log");
    dialogs.shown.clear();
    // Returns only when the run is over, the chart closed and the list refreshed, so the results
    // can be read at once.
    main.BtnRunTest->click();
    std::vector<std::string> texts;
    for (const FakeDialogs::Shown& shown : dialogs.shown) texts.push_back(shown.text);
    return texts;
  }

  // Icons of the five steps: 'v' passed, 'x' failed, '-' hidden, 'o' shown empty as before any run.
  std::string Icons() const {
    // Only the check mark gives 'v'. Other pictures count as 'x', including the one for a running
    // step.
    std::string icons;
    for (int step = 0; step < TRunTestForm::kStepCount; ++step) {
      QLabel* icon = RunTestForm->StepIcon(TRunTestForm::Step(step));
      if (!icon->isVisibleTo(RunTestForm))
        icons += '-';
      else if (icon->pixmap().isNull())
        icons += 'o';
      else
        icons += icon->pixmap().toImage() == RunTestForm->imCheck->pixmap().toImage() ? 'v' : 'x';
    }
    return icons;
  }

  WorkingDirectory dir;
  testing::FakeClock clock;
  FakeDialogs dialogs;
  // An optional, so that a test can give each case a fresh platform: emplace destroys the current
  // one before it makes the next.
  std::optional<testing::FakeDrivePlatform> platform{std::in_place};
  std::map<std::string, Script> scripts;
  RunRecord record;
  ChartSeen seen;
  // Keeps a reference to seen, which therefore has to be declared before it.
  ChartWatcher watcher{seen};
  std::string previous;
  // Declared last and so destroyed first, while the platform, clock and dialogs it may use still
  // exist.
  TVeskMain main;
};

TEST_F(TestRunTest, RunScenarios) {
  enum class Change { kNone, kGone, kResized, kOtherDevice, kMounted };
  struct Case {
    const char* what;
    uint64_t sizeBytes = 64ull << 20;
    bool removable = false;
    DiskSignature signature = DiskSignature::kNone;
    bool writeBox = false;
    Change change = Change::kNone;  // what happens to the disk between the refresh and the run
    std::optional<ModalResult> answer = {};
    std::map<std::string, Script> scripts = {};
    // expected
    std::vector<std::string> messages = {};
    std::vector<std::string> started = {};
    const char* icons = "oooo-";         // nothing ran
    std::vector<std::string> keys = {};  // of "temp.vkr" afterwards; empty: the previous file
  };
  const std::vector<std::string> quickKeys = {"VERSION",  "DRIVEID", "VKCACCESS", "VKCCPU",
                                              "VKCBURST", "VKCREAD", "VKCTIME"};
  std::vector<std::string> writeKeys = quickKeys;
  writeKeys.insert(writeKeys.begin() + 6, "VKCWRITE");
  const std::vector<std::string> quickSteps = {"BURST", "CPU", "RACCESS", "READ"};
  const std::vector<std::string> writeSteps = {"BURST", "CPU", "RACCESS", "READ", "WRITE"};
  const Case cases[] = {
      {.what = "quick run", .started = quickSteps, .icons = "vvvv-", .keys = quickKeys},
      {.what = "write test on a fixed drive",
       .writeBox = true,
       .started = writeSteps,
       .icons = "vvvvv",
       .keys = writeKeys},
      {.what = "removable, confirmed",
       .removable = true,
       .writeBox = true,
       .answer = ModalResult::Yes,
       .messages = {kConfirm},
       .started = writeSteps,
       .icons = "vvvvv",
       .keys = writeKeys},
      {.what = "removable with a whole-disk file system, confirmed",
       .removable = true,
       .signature = DiskSignature::kFileSystem,
       .writeBox = true,
       .answer = ModalResult::Yes,
       .messages = {kConfirm},
       .started = writeSteps,
       .icons = "vvvvv",
       .keys = writeKeys},
      {.what = "removable, refused",
       .removable = true,
       .writeBox = true,
       .answer = ModalResult::No,
       .messages = {kConfirm}},
      {.what = "removable without the write test",
       .removable = true,
       .started = quickSteps,
       .icons = "vvvv-",
       .keys = quickKeys},
      {.what = "burst fails",
       .scripts = {{"BURST", {.finalState = kFailed}}},
       .messages = {kRunFailed},
       .started = {"BURST"},
       .icons = "x----"},
      {.what = "cancel during the CPU step",
       .scripts = {{"CPU", {.polls = 1000, .clickCancel = true}}},
       .messages = {kRunFailed},
       .started = {"BURST", "CPU"},
       .icons = "vx---"},
      {.what = "read refuses its parameters",
       .scripts = {{"READ", {.finalState = kBadParameters}}},
       .messages = {kRunFailed},
       .started = quickSteps,
       .icons = "vvvx-"},
      {.what = "write not enabled",
       .writeBox = true,
       .scripts = {{"WRITE", {.finalState = kWriteNotEnabled}}},
       .messages = {kRunFailed},
       .started = writeSteps,
       .icons = "vvvvx"},
      {.what = "a record fails to store",
       .scripts = {{"READ", {.saveFails = true}}},
       .messages = {kRunFailed},
       .started = quickSteps,
       .icons = "vvvv-"},
      {.what = "drive gone", .change = Change::kGone, .messages = {kDriveChanged}},
      {.what = "list text changed", .change = Change::kResized, .messages = {kDriveChanged}},
      {.what = "another disk behind the same text",
       .change = Change::kOtherDevice,
       .messages = {kDriveChanged}},
      {.what = "no medium", .sizeBytes = 0, .messages = {kNoMediaText}},
      {.what = "writes refused", .writeBox = true, .change = Change::kMounted, .messages = {kWriteRefused}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The icons keep the last run's look until a run prepares them: each case starts from a fresh window.
    delete RunTestForm;
    RunTestForm = new TRunTestForm;
    platform.emplace();
    testing::FakeDisk disk;
    disk.sizeBytes = c.sizeBytes;
    disk.removable = c.removable;
    disk.signature = c.signature;
    platform->AddDisk(disk);
    Refresh();
    ASSERT_EQ(main.cbDevice->count(), 1);
    if (c.writeBox) {
      ASSERT_TRUE(main.cbWrite->isEnabled());
      main.cbWrite->setChecked(true);
    }
    switch (c.change) {
      case Change::kGone:
        platform->Disk(0).openError = ENOENT;
        break;
      case Change::kResized:
        platform->Disk(0).sizeBytes = 128ull << 20;
        break;
      case Change::kOtherDevice:
        platform.reset();
        platform.emplace();
        platform->AddDisk(disk, makedev(8, 32), 9);
        break;
      case Change::kMounted:
        platform->Disk(0).use = DriveUse::kMounted;
        break;
      case Change::kNone:
        break;
    }
    scripts = c.scripts;
    record = {};
    seen = {};
    if (c.answer) dialogs.answers = {*c.answer};
    WorkingDirectory::Write("temp.vkr", previous);

    EXPECT_EQ(Run(), c.messages);
    EXPECT_EQ(record.started, c.started);
    EXPECT_EQ(Icons(), c.icons);
    EXPECT_EQ(record.deleted.size(), record.created.size());
    if (c.keys.empty()) {
      EXPECT_EQ(WorkingDirectory::Read("temp.vkr"), previous);
      EXPECT_FALSE(seen.shown);
    } else {
      std::vector<std::string> keys = StoredKeys("temp.vkr");
      ASSERT_GE(keys.size(), c.keys.size());
      EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + c.keys.size()), c.keys);
      for (size_t k = c.keys.size(); k < keys.size(); ++k)
        EXPECT_THAT(keys[k], ::testing::StartsWith("2KDEVINFO"));
      EXPECT_GT(keys.size(), c.keys.size());
      EXPECT_TRUE(seen.shown);
      EXPECT_EQ(seen.results, 1);
      EXPECT_TRUE(seen.mainHidden);
      EXPECT_TRUE(seen.progressHidden);
      EXPECT_TRUE(seen.uploadEnabled);
      EXPECT_TRUE(seen.saveEnabled);
      EXPECT_FALSE(seen.uploadAllowed);
    }
    // Every path rewrites the event file, shows the main window again and refreshes the list.
    EXPECT_THAT(WorkingDirectory::Read("event.log"), ::testing::HasSubstr("这部计算机的性能频率是"));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(RunTestForm->isVisible());
    EXPECT_FALSE(VeskChart->isVisible());
    EXPECT_TRUE(WorkingDirectory::Exists("veskrefresh.log"));
    EXPECT_FALSE(main.cbWrite->isChecked());
    EXPECT_EQ(platform->OpenHandles(), 0u);
  }
}

TEST_F(TestRunTest, EmptyListOnlyRefreshes) {
  // Removed so that its absence afterwards shows that a run without a drive ends before it writes
  // any events.
  std::remove("event.log");
  Refresh();
  EXPECT_TRUE(Run().empty());
  EXPECT_TRUE(record.created.empty());
  EXPECT_FALSE(WorkingDirectory::Exists("event.log"));
  EXPECT_FALSE(WorkingDirectory::Exists("vesktest.log"));
  EXPECT_TRUE(WorkingDirectory::Exists("veskrefresh.log"));
}

TEST_F(TestRunTest, BenchmarksGetTheirParametersAndTheLogsTheSteps) {
  platform->AddDisk();
  Refresh();
  main.rbLong->setChecked(true);
  // The failing third step shows that benchmarks are made one by one as their step comes: no READ
  // appears among the created ones.
  scripts["RACCESS"] = {.finalState = kFailed};
  Run();
  EXPECT_EQ(record.created, (std::vector<std::string>{"BURST 131072,32768,125,262144,1,32,0",
                                                      "CPU 5000,5000,65536", "RACCESS 512,0"}));
  const std::string log = WorkingDirectory::Read("vesktest.log");
  EXPECT_THAT(log, ::testing::HasSubstr("开始 -\r\nBURST\r\n"));
  EXPECT_THAT(log, ::testing::HasSubstr("结束-\r\nBURST\r\n开始 -\r\nCPU\r\n"));
  EXPECT_THAT(log, ::testing::HasSubstr("开始 -\r\nRACCESS\r\n测试错误 3\r\n\r\n结束-\r\nRACCESS\r\n"));
  const std::string events = WorkingDirectory::Read("event.log");
  // In the event file the same lines follow seven commas, which puts them in the eighth column.
  EXPECT_THAT(events, ::testing::HasSubstr(",,,,,,,开始 -\r\n,,,,,,,BURST\r\n"));
  EXPECT_THAT(events, ::testing::HasSubstr(",,,,,,,测试错误 3\r\n\r\n,,,,,,,结束-\r\n"));

  // The read and write tests take the test length's row.
  struct Case {
    // The parameters after the leading read or write value. The quick row therefore gives "READ
    // 0,1,65536,64,4194304,4194304,0", where 4194304 is 64 times 65536; the long row's 16777216 is
    // 256 times 65536.
    QRadioButton* button;
    std::string row;
  } lengths[] = {{main.rbQuick, "1,65536,64,4194304,4194304,0"},
                 {main.rbLong, "1,65536,256,16777216,16777216,0"},
                 {main.rbFull, "0,65536,0,0,67108864,0"}};
  // The smallest capacity that gives the full test its 67108864-byte zones; one byte less would
  // give 8388608.
  platform->Disk(0).sizeBytes = 1000000000;
  // Needed after the new size: with the old description in the list, the run would report a
  // changed drive and make no benchmark.
  Refresh();
  for (const Case& c : lengths) {
    c.button->setChecked(true);
    // Ticked in each round, because the refresh at the end of a run clears the box.
    main.cbWrite->setChecked(true);
    scripts.clear();
    record = {};
    seen = {};
    Run();
    // Stops the test here if a step is missing, since the next lines index the fourth and fifth
    // entries.
    ASSERT_EQ(record.created.size(), 5u);
    EXPECT_EQ(record.created[3], "READ 0," + c.row);
    EXPECT_EQ(record.created[4], "WRITE 1," + c.row);
    // Only the chart of a long test allows the upload.
    EXPECT_EQ(seen.uploadAllowed, c.button == main.rbLong);
  }
}

// Each limit belongs to the larger zone: 39999999999 bytes still give 67108864 and 40000000000
// give 134217728. The upper limits do not fit into 32 bits, so the capacity must stay a 64-bit
// value.
TEST(FullTest, ZoneSizeGrowsWithTheCapacity) {
  struct Case {
    uint64_t capacity;
    uint32_t zoneBytes;
  } cases[] = {{999999999, 8388608},     {1000000000, 67108864},   {39999999999, 67108864},
               {40000000000, 134217728}, {99999999999, 134217728}, {100000000000, 536870912}};
  for (const Case& c : cases) EXPECT_EQ(TVeskMain::FullTestZoneBytes(c.capacity), c.zoneBytes) << c.capacity;
}

TEST_F(TestRunTest, EventFileRatesUseTheDrivesSectorSize) {
  testing::FakeDisk disk;
  disk.sectorSize = 4096;
  platform->AddDisk(disk);
  Refresh();
  scripts["BURST"] = {.finalState = kFailed, .readSectors = 8};
  Run();
  // The fake clock stands still, so the transfer took the log's smallest duration, 0.000001 ms as a
  // float (8796093 / 2^43): 8 sectors of 4096 bytes make 32768 * 1000 / (8796093 / 2^43) =
  // 1000 * 2^58 / 8796093 = 32768000082731.25 bytes a second.
  EXPECT_THAT(WorkingDirectory::Read("event.log"), ::testing::HasSubstr(",8,32768000082731\r\n"));
}

TEST_F(TestRunTest, AFullFolderNamesTheResultFileAndItsError) {
  platform->AddDisk();
  Refresh();
  testing::StandardErrorCapture errors;
  {
    // Room for the run log's few lines (about 250 bytes), not for the result file (about 500).
    testing::FileSizeLimit full(450);
    // The user sees only the general message; the file name and the system's error text go to
    // standard error and the run log.
    EXPECT_EQ(Run(), (std::vector<std::string>{kRunFailed}));
  }
  const std::string stderrText = errors.Text();
  EXPECT_THAT(stderrText, ::testing::StartsWith("temp.vkr: File too large\n"));
  EXPECT_THAT(WorkingDirectory::Read("vesktest.log"),
              ::testing::HasSubstr("\r\ntemp.vkr: File too large\r\n"));
  EXPECT_EQ(WorkingDirectory::Read("temp.vkr"), previous);
}

TEST_F(TestRunTest, ExceptionCancelsTheRunningStepAndCleansUp) {
  struct Case {
    const char* what;
    Script script;
    std::vector<std::string> messages;
    const char* logLine;
  } cases[] = {
      {"framework exception", {.polls = 1000, .throwStd = true}, {kRunException}, "异常: RunTestClick "},
      {"system fault", {.polls = 1000, .throwFault = true}, {}, "SEH 异常: RunTestClick -1073741819"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.emplace();
    platform->AddDisk();
    Refresh();
    record = {};
    // The CPU step fails after BURST has finished, so there is one step to cancel and two to
    // delete.
    scripts = {{"CPU", c.script}};
    // Removed so that the second case cannot pass on a line the first one left in the log.
    std::remove("vesktest.log");
    EXPECT_EQ(Run(), c.messages);
    EXPECT_EQ(record.started, (std::vector<std::string>{"BURST", "CPU"}));
    EXPECT_EQ(record.cancelled, std::vector<std::string>{"CPU"});
    // The benchmarks go in reverse order of their creation. BURST was finished and is deleted
    // without a cancel.
    EXPECT_EQ(record.deleted, (std::vector<std::string>{"CPU", "BURST"}));
    EXPECT_TRUE(record.runningWhenDeleted.empty());
    EXPECT_EQ(platform->OpenHandles(), 0u);
    EXPECT_FALSE(RunTestForm->isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(WorkingDirectory::Read("temp.vkr"), previous);
    // The run log stays open for the refresh, which writes its lines there and closes it.
    EXPECT_THAT(WorkingDirectory::Read("vesktest.log"), ::testing::HasSubstr(c.logLine));
    // The drive is listed again, so the refresh after the exception ran to its end.
    EXPECT_EQ(main.cbDevice->count(), 1);
  }
}

}  // namespace
}  // namespace vesk
