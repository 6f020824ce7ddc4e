/*
 * Checks the event log that collects I/O events and notes in memory and writes them out as
 * comma-separated text. Events are added up to a fixed capacity, then WriteToFile prints and
 * empties the log. A fake clock supplies counter and frequency, so times and rates come out the
 * same in each run and can be compared byte for byte. Failures to allocate or write are looked for
 * in the run log.
 */
#include "drive/eventlog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "drive/runlog.h"
#include "faketree.h"
#include "support/fakeclock.h"
#include "support/filebytes.h"
#include "support/plantedfiles.h"

namespace vesk {
namespace {

using testing::FakeClock;
using testing::FakeTree;
using testing::FileBytes;

constexpr uint64_t kSecond = 1000000000;  // the fake clock's 1 GHz
constexpr uint64_t kMillisecond = kSecond / 1000;
const char* const kColumns = "事件,设备,成功,开始(秒),持续时间(毫秒),扇区,计数,字节/秒\r\n";

// The scripted run behind tests/fixtures/event.log: a full log written with a header, a null-path
// write that restarts the clock, then a second block appended.
void WriteScriptedLog(const std::string& path) {
  // The clock has to exist and be advanced before the log is made, because start times are counted
  // from the log's creation. With the extra second, raw counter values would not pass for relative
  // ones.
  FakeClock clock;
  clock.Advance(1 * kSecond);
  const uint64_t base = clock.Counter();
  std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(5));
  EXPECT_EQ(
      log->AddIoEvent(0, kEventRead, 128, 2048, base + 1500 * kMillisecond, base + 1502 * kMillisecond, 0),
      1);
  // A sector above 4294967295 shows that sector numbers keep more than 32 bits.
  EXPECT_EQ(log->AddIoEvent(1, kEventRead, 8, 5000000000u, base + 2250 * kMillisecond,
                            base + 2250 * kMillisecond + 500000, 1),
            1);
  EXPECT_EQ(log->AddIoEvent(0, kEventFlush, 0, 0, base + 3 * kSecond, base + 3 * kSecond + 12345678, 0), 1);
  // The line break inside the note matters, since each entry of the file is one row.
  EXPECT_EQ(log->AddNote("顺序读取\n第二行"), 1);
  // Start and end are equal, so there is no duration to divide by when the rate is worked out.
  // This is also the fifth entry, which fills the log; the next two calls answer 0.
  EXPECT_EQ(log->AddIoEvent(0, kEventWrite, 1, 7, base + 4 * kSecond, base + 4 * kSecond, 0), 1);
  EXPECT_EQ(log->AddIoEvent(0, kEventRead, 1, 9, base + 4 * kSecond, base + 5 * kSecond, 0), 0);  // full
  EXPECT_EQ(log->AddNote("refused"), 0);
  clock.Advance(5 * kSecond);
  log->WriteToFile(path.c_str(), 0, "Vesk 3.0.1.0 事件", 512);

  // Accepted again because the write above emptied the log. The null-path write then discards it,
  // so it must not turn up in the file.
  log->AddIoEvent(0, kEventRead, 1, 1, clock.Counter(), clock.Counter() + kMillisecond, 0);
  clock.Advance(1 * kSecond);
  log->WriteToFile(nullptr, 0, nullptr, 512);  // writes nothing, empties the log, restarts the clock

  const uint64_t restart = clock.Counter();
  log->AddIoEvent(2, kEventRead, 16, 100, restart + 250 * kMillisecond, restart + 251 * kMillisecond, 0);
  // Type 9 is passed as a bare number, to pin what is printed for it.
  log->AddIoEvent(3, 9, 1, 1, restart + 500 * kMillisecond, restart + 500 * kMillisecond + 250000, 0);
  // The 1 appends to the existing file, where 0 starts a new one. The last argument is the sector
  // size used for the rate.
  log->WriteToFile(path.c_str(), 1, nullptr, 4096);
}

TEST(EventLog, WritesTheEventFile) {
  FakeTree tree;
  WriteScriptedLog(tree.Path("event.log"));
  EXPECT_EQ(FileBytes(tree.Path("event.log")), FileBytes(VESK_FIXTURES_DIR "/event.log"));
}

// The same script must give the same bytes while the process writes decimal commas, which would
// otherwise add columns to the rows.
TEST(EventLog, NumbersStayCLocaleUnderADecimalCommaLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
  char probe[8];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_STREQ(probe, "0,5");  // the process really writes decimal commas
  FakeTree tree;
  WriteScriptedLog(tree.Path("event.log"));
  // The locale belongs to the whole process, so it is put back before other tests run.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(FileBytes(tree.Path("event.log")), FileBytes(VESK_FIXTURES_DIR "/event.log"));
}

// Rows show sectors * sector size / duration: 512 bytes in 1 ms give 512000 bytes per second.
// Without a reported frequency 1193181 ticks count as one second, so the same 512 bytes give 512.
// A log that refused an event begins with the truncation line, even at capacity 0.
TEST(EventLog, SmallLogs) {
  struct Case {
    const char* what;
    uint32_t capacity;
    uint64_t frequency;
    int events;
    std::string file;
  } cases[] = {
      {"empty", 4, kSecond, 0, std::string("这部计算机的性能频率是 1000000000\r\n") + kColumns},
      {"capacity 0", 0, kSecond, 1,
       std::string("** 日志已被截断!\r\n这部计算机的性能频率是 1000000000\r\n") + kColumns},
      {"first two of three", 2, kSecond, 3,
       std::string("** 日志已被截断!\r\n这部计算机的性能频率是 1000000000\r\n") + kColumns +
           "读取,0,是,0.000,1.000,0,1,512000\r\n读取,0,是,0.000,1.000,1,1,512000\r\n"},
      {"no frequency", 4, 0, 1,
       std::string("** 查询性能频率错误\r\n这部计算机的性能频率是 1193181\r\n") + kColumns +
           "读取,0,是,0.000,1000.000,0,1,512\r\n"},
  };
  for (const Case& c : cases) {
    FakeTree tree;
    FakeClock clock(c.frequency);
    std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(c.capacity));
    for (int i = 0; i < c.events; ++i) {
      // One millisecond at 1 GHz; 1193181 ticks (one second) when the counter reports no frequency.
      uint64_t ticks = c.frequency ? kMillisecond : 1193181;
      EXPECT_EQ(log->AddIoEvent(0, kEventRead, 1, uint64_t(i), 0, ticks, 0), i < int(c.capacity) ? 1 : 0);
    }
    log->WriteToFile(tree.Path("event.log").c_str(), 0, nullptr, 512);
    EXPECT_EQ(FileBytes(tree.Path("event.log")), c.file) << c.what;
  }
}

// The message is written while the log is being made, so the run log has to be open before that
// call.
TEST(EventLog, AnUnallocatedLogSaysSoInTheRunLog) {
  FakeTree tree;
  OpenLog(tree.Path("run.log").c_str());
  std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(0));
  CloseLog();
  EXPECT_EQ(FileBytes(tree.Path("run.log")).rfind("** 错误分配事件日志 ", 0), 0u);
}

TEST(EventLog, AFileThatCannotBeWrittenIsNamedAndTheLogStillEmpties) {
  struct Case {
    const char* name;
    // The header lines take 126 bytes and the ten rows 37 each, 496 together, so a limit of 200 is
    // hit partway through the file.
    rlim_t sizeLimit;
    const char* reason;
  } cases[] = {{"no/such/folder/event.log", RLIM_INFINITY, "No such file or directory"},
               {"event.log", 200, "File too large"}};  // a full folder
  for (const Case& c : cases) {
    FakeTree tree;
    FakeClock clock;
    const std::string path = tree.Path(c.name);
    std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(16));
    for (uint64_t i = 0; i < 10; ++i) log->AddIoEvent(0, kEventRead, 1, i, 0, kMillisecond, 0);
    OpenLog(tree.Path("run.log").c_str());
    testing::StandardErrorCapture errors;
    {
      testing::FileSizeLimit limit(c.sizeLimit);
      log->WriteToFile(path.c_str(), 0, nullptr, 512);
    }
    CloseLog();
    EXPECT_EQ(errors.Text(), path + ": " + c.reason + "\n");
    EXPECT_EQ(FileBytes(tree.Path("run.log")), path + ": " + c.reason + "\r\n");

    // Ten of 16 entries were used, so this note would be accepted even if nothing had been
    // emptied. The proof is the next file, which holds the note and none of the ten events.
    EXPECT_EQ(log->AddNote("room again"), 1);
    log->WriteToFile(tree.Path("event.log").c_str(), 0, nullptr, 512);
    EXPECT_EQ(FileBytes(tree.Path("event.log")),
              std::string("这部计算机的性能频率是 1000000000\r\n") + kColumns + ",,,,,,,room again\r\n");
  }
}

TEST(EventLog, AnIoEventOfTheNoteTypeCarriesNoText) {
  FakeTree tree;
  FakeClock clock;
  std::unique_ptr<I_VeskEventLog> log(NewMemoryEventLog(4));
  // Its sector must never be taken for a note's text: not printed, not freed.
  EXPECT_EQ(log->AddIoEvent(1, kEventNote, 8, 0xDEADBEEF00u, 5, 6, 1), 1);
  EXPECT_EQ(log->AddNote("text"), 1);
  log->WriteToFile(tree.Path("event.log").c_str(), 0, nullptr, 512);
  EXPECT_EQ(FileBytes(tree.Path("event.log")),
            std::string("这部计算机的性能频率是 1000000000\r\n") + kColumns + ",,,,,,,\r\n,,,,,,,text\r\n");
  EXPECT_EQ(log->AddIoEvent(1, kEventNote, 8, 0xDEADBEEF00u, 5, 6, 1), 1);
}  // deleting the log frees nothing of that entry either

}  // namespace
}  // namespace vesk
