// The run of all tests from the main window's Run button: the checks of the chosen drive, the
// benchmarks one after the other in the progress window, the result file "temp.vkr" and its view
// in the chart window.
#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/drivelist.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "app/viewresult.h"
#include "bench/zonelayout.h"
#include "drive/catchladder.h"
#include "drive/eventlog.h"
#include "drive/folderfiles.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "drive/win2kdisk.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "report/resultsummary.h"
#include "results/collection.h"
#include "results/resultkeys.h"
#include "views/dialogs.h"

namespace vesk {
namespace {

const char* const kDriveChanged = "驱动器可能已经被添加/删除，请选择其它驱动器。";
const char* const kNoMediaInDrive = "驱动器中无介质，请插入介质并单击“刷新”或选择其它驱动器。";
const char* const kWriteRefused = "写入已启用，但 Vesk 无法写入到此驱动器。";
const char* const kConfirmRemovableWrite =
    "您已经选择对可移动的驱动器进行写入测试。Vesk 写入测试将覆盖此驱动器上的所有数据，要继续测试吗?";
const char* const kRunFailed = "在测试期间出错或用户取消了测试。";
const char* const kRunException = "在测试期间程序(异常)出错。";
const char* const kWhere = "RunTestClick";

constexpr uint32_t kEventLogEntries = 49152;
constexpr uint32_t kRunIoBufferBytes = 524288;
constexpr uint32_t kPollMs = 500;
constexpr int kSettleRounds = 100;
constexpr uint32_t kDefaultSectorBytes = 512;
constexpr size_t kStoredTextBytes = 255;

constexpr BurstParameters kBurstTest = {.maxBlock = 131072,
                                        .minBlock = 32768,
                                        .sleepMs = 125,
                                        .preBytes = 262144,
                                        .preCount = 1,
                                        .samples = 32,
                                        .write = 0};
constexpr CpuParameters kCpuTest = {.idleMs = 5000, .loadMs = 5000, .readBlock = 65536};
constexpr RAccessParameters kRandomAccessTest = {.samples = 512, .sequential = 0};
// The sequential test by test length; the run sets write.
constexpr DiskRwParameters kQuickTest = {.sampled = 1,
                                         .blockBytes = 65536,
                                         .maxZones = 64,
                                         .preBytes = 4194304,
                                         .measuredBytes = 4194304,
                                         .alignBytes = 0};
constexpr DiskRwParameters kLongTest = {.sampled = 1,
                                        .blockBytes = 65536,
                                        .maxZones = 256,
                                        .preBytes = 16777216,
                                        .measuredBytes = 16777216,
                                        .alignBytes = 0};

void ShowError(const char* text) {
  Dialogs().MessageDlg(text, MsgDlgType::Error, MsgDlgButtons::Ok);
}

// The benchmarks of one run. However the run ends, the one still running is cancelled and awaited
// before any is deleted, so no worker outlives the drive it measures.
class RunBenchmarks {
 public:
  explicit RunBenchmarks(I_Benchmark*& running) : running_(running) {}
  ~RunBenchmarks() {
    if (!running_) return;
    try {
      running_->Cancel();
      while (running_->GetState() == kRunning) TheClock().SleepMs(kPollMs);
    } catch (...) {
      // The run is already ending with an exception; deleting the benchmark still joins its worker.
    }
    running_ = nullptr;
  }
  RunBenchmarks(const RunBenchmarks&) = delete;
  RunBenchmarks& operator=(const RunBenchmarks&) = delete;

  std::unique_ptr<I_Benchmark> burst, cpu, randomAccess, read, write;

 private:
  I_Benchmark*& running_;
};

struct EndRunOnExit {
  ~EndRunOnExit() { RunTestForm->EndRun(); }
};

std::string Bounded(const char* text) {
  return std::string(text, Cp936PrefixLength(text, kStoredTextBytes));
}

// Whether every record was stored, and the errno of the first that was not (0 when that failure
// set none).
class StoreOutcome {
 public:
  bool ok() const { return ok_; }
  int error() const { return error_; }
  void Add(const std::function<bool()>& store) {
    errno = 0;
    const bool stored = store();
    if (!stored && ok_) error_ = errno;
    ok_ = ok_ && stored;
  }

 private:
  bool ok_ = true;
  int error_ = 0;
};

// The file and the cause go to standard error and the run log; a failure without an errno is
// not one of the file.
void ReportResultFileError(int error) {
  if (error != 0) LogFileError(kResultFile, error);
}

// The records of "temp.vkr" in their order; every record is written even after one failed.
StoreOutcome StoreRecords(I_VeskCollection* file, I_VeskDevice* drive, const RunBenchmarks& benchmarks) {
  StoreOutcome outcome;
  const std::string version = Bounded(GetFileVersionString(kProgramFile));
  outcome.Add([&] { return file->Put(kVersionKey, version.c_str(), 0, nullptr) != 0; });
  const std::string description = Bounded(drive->GetDescription());
  outcome.Add([&] { return file->Put(kDriveIdKey, description.c_str(), 0, nullptr) != 0; });
  const struct {
    I_Benchmark* benchmark;
    const char* key;
  } saved[] = {{benchmarks.randomAccess.get(), kAccessKey},
               {benchmarks.cpu.get(), kCpuKey},
               {benchmarks.burst.get(), kBurstKey},
               {benchmarks.read.get(), kReadKey},
               {benchmarks.write.get(), kWriteKey}};
  for (const auto& record : saved)
    if (record.benchmark) outcome.Add([&] { return record.benchmark->Save(file, record.key); });
  const int32_t now = int32_t(std::time(nullptr));
  outcome.Add([&] { return PutTestTime(file, now); });
  outcome.Add([&] { return drive->SaveToCollection(file, nullptr) != 0; });
  return outcome;
}

// A result file that did not store completely is dropped, so the previous "temp.vkr" stays as it
// was; the file also goes when an exception ends the run half-way.
bool StoreResult(I_VeskDevice* drive, const RunBenchmarks& benchmarks) {
  errno = 0;
  std::unique_ptr<I_VeskCollection> file(CreateCollection(kResultFile));
  if (!file) {
    ReportResultFileError(errno);
    return false;
  }
  struct DiscardUnlessSettled {
    I_VeskCollection* file;
    bool settled = false;
    ~DiscardUnlessSettled() {
      if (!settled) file->Discard();
    }
  } guard{file.get()};
  const StoreOutcome stored = StoreRecords(file.get(), drive, benchmarks);
  guard.settled = true;
  if (!stored.ok()) {
    file->Discard();
    ReportResultFileError(stored.error());
    return false;
  }
  errno = 0;
  if (file->Close()) return true;
  ReportResultFileError(errno);
  return false;
}

}  // namespace

uint32_t TVeskMain::FullTestZoneBytes(uint64_t capacity) {
  return vesk::FullTestZoneBytes(capacity);
}

void TVeskMain::BtnRunTestClick() {
  const int line = cbDevice->currentIndex();
  if (line >= 0 && line < cbDevice->count()) {
    const BodyEnd end = RunCatching({kWhere, kWhere}, [&] {
      std::unique_ptr<I_VeskEventLog> eventLog(NewMemoryEventLog(kEventLogEntries));
      std::unique_ptr<I_VeskDevice> drive(
          NewWin2kDisk(uint32_t(driveNumber[line]), eventLog.get(), kRunIoBufferBytes));
      if (CheckRunnable(drive.get(), line)) {
        OpenLog(kTestRunLog);
        if (RunAllTests(drive.get(), eventLog.get()))
          ShowLastResult();
        else
          Dialogs().MessageDlg(kRunFailed, MsgDlgType::Warning, MsgDlgButtons::Ok);
        CloseLog();
      }
      // The event file's rates are worked out with the drive's own sector size.
      uint32_t bytesPerSector = drive ? drive->GetBytesPerSector() : 0;
      if (bytesPerSector == 0) bytesPerSector = kDefaultSectorBytes;
      drive.reset();
      eventLog->WriteToFile(kEventFile, 0, nullptr, bytesPerSector);
    });
    if (end == BodyEnd::kException) ShowError(kRunException);
  }
  show();
  RefreshDriveList();
}

// The first check that fails shows its message; true when the run may start.
bool TVeskMain::CheckRunnable(I_VeskDevice* drive, int line) {
  if (!drive) {
    ShowError(kDriveChanged);
    return false;
  }
  // Drive numbers are positions in the catalogue: another disk may have taken the number since the
  // refresh, so the device itself must be the one listed, not only its text.
  const ListedDrive& listed = listedDrive[line];
  DriveIdentity identity;
  if (listed.text != DriveListText(drive) || !OpenedDriveIdentity(drive, &identity) ||
      identity.deviceNumber != listed.device || identity.diskseq != listed.diskseq) {
    ShowError(kDriveChanged);
    return false;
  }
  if (!drive->HasMedia() || drive->GetSectorCount() == 0) {
    ShowError(kNoMediaInDrive);
    return false;
  }
  if (cbWrite->isChecked()) {
    if (!drive->EnableWrite(1, drive->GetBytesPerSector(), 0)) {
      ShowError(kWriteRefused);
      return false;
    }
    if (drive->IsRemovable() && Dialogs().MessageDlg(kConfirmRemovableWrite, MsgDlgType::Confirmation,
                                                     MsgDlgButtons::YesNo) == ModalResult::No)
      return false;
  }
  return true;
}

bool TVeskMain::RunAllTests(I_VeskDevice* drive, I_VeskEventLog* eventLog) {
  const bool withWrite = cbWrite->isChecked();
  RunTestForm->BeginRun(withWrite);
  for (int i = 0; i < kSettleRounds; ++i) QCoreApplication::processEvents();
  hide();
  EndRunOnExit endRun;
  RunBenchmarks benchmarks(runningBenchmark_);
  auto step = [&](I_Benchmark* benchmark, const char* name, TRunTestForm::Step icon) {
    return benchmark && RunBenchmarkStep(benchmark, drive, eventLog, name, icon);
  };

  benchmarks.burst = newBenchmark.burst(kBurstTest);
  bool flag = step(benchmarks.burst.get(), "BURST", TRunTestForm::kBurst);
  if (flag) {
    benchmarks.cpu = newBenchmark.cpu(kCpuTest);
    flag = step(benchmarks.cpu.get(), "CPU", TRunTestForm::kCpu);
  }
  if (flag) {
    benchmarks.randomAccess = newBenchmark.randomAccess(kRandomAccessTest);
    flag = step(benchmarks.randomAccess.get(), "RACCESS", TRunTestForm::kRandom);
  }
  std::optional<DiskRwParameters> length;
  if (rbQuick->isChecked())
    length = kQuickTest;
  else if (rbLong->isChecked())
    length = kLongTest;
  else if (rbFull->isChecked())
    length = DiskRwParameters{
        .sampled = 0,
        .blockBytes = 65536,
        .maxZones = 0,
        .preBytes = 0,
        .measuredBytes = FullTestZoneBytes(drive->GetSectorCount() * drive->GetBytesPerSector()),
        .alignBytes = 0};
  auto newZoneTest = [&](uint32_t write) -> std::unique_ptr<I_Benchmark> {
    if (!length) return nullptr;
    DiskRwParameters parameters = *length;
    parameters.write = write;
    return newBenchmark.diskRw(parameters);
  };
  if (flag) {
    benchmarks.read = newZoneTest(0);
    flag = step(benchmarks.read.get(), "读取", TRunTestForm::kRead);
  }
  if (flag && withWrite) {
    flag = drive->EnableWrite(1, drive->GetBytesPerSector(), 0) != 0;
    // Also run when writes were refused: the step then fails and its icon shows it.
    benchmarks.write = newZoneTest(1);
    const bool written = step(benchmarks.write.get(), "写入", TRunTestForm::kWrite);
    flag = flag && written;
  }
  if (flag) flag = StoreResult(drive, benchmarks);
  return flag;
}

bool TVeskMain::RunBenchmarkStep(I_Benchmark* benchmark, I_VeskDevice* drive, I_VeskEventLog* eventLog,
                                 const char* name, TRunTestForm::Step icon) {
  RunTestForm->StartStep(icon);
  QCoreApplication::processEvents();
  eventLog->AddNote("开始 -");
  eventLog->AddNote(name);
  LogPrint("%s", "开始 -");
  LogPrint("%s", name);

  benchmark->Start(drive);
  runningBenchmark_ = benchmark;
  uint32_t state = benchmark->GetState();
  while (state == kRunning) {
    TheClock().SleepMs(kPollMs);
    RunTestForm->ShowProgress(benchmark->GetProgress());
    QCoreApplication::processEvents();
    if (RunTestForm->cancelRequested) benchmark->Cancel();
    state = benchmark->GetState();
  }
  runningBenchmark_ = nullptr;

  if (state != kDone) {
    char text[64];
    std::snprintf(text, sizeof text, "测试错误 %u\n", unsigned(state));
    eventLog->AddNote(text);
    LogPrint("%s", text);
  }
  RunTestForm->EndStep(icon, state == kDone);
  QCoreApplication::processEvents();
  eventLog->AddNote("结束-");
  eventLog->AddNote(name);
  LogPrint("%s", "结束-");
  LogPrint("%s", name);
  return state == kDone;
}

void TVeskMain::ShowLastResult() {
  ShowInChartWindow(OpenCollection(kResultFile), {rbLong->isChecked(), true, true});
}

}  // namespace vesk
