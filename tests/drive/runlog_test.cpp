/*
 * Exercises the run log through real files in a FakeTree. Each test opens a log, writes lines,
 * closes it and compares the file's bytes, line ends included, with the expected text. The open
 * log is state shared by all callers, so a test closes it before reading the file or opening
 * another. The last test makes the same calls from several threads at once.
 */
#include "drive/runlog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "faketree.h"
#include "platform/systemfault.h"
#include "support/filebytes.h"
#include "support/plantedfiles.h"

namespace vesk {
namespace {

using testing::FakeTree;
using testing::FileBytes;

class RunLog : public ::testing::Test {
 protected:
  // The body runs before tree_ is destroyed, so the log is closed while its folder still exists. A
  // log left open would also make the next test's OpenLog be ignored.
  ~RunLog() override { CloseLog(); }
  std::string Path(const char* name) const { return tree_.Path(name); }
  FakeTree tree_;
};

TEST_F(RunLog, NothingIsWrittenWhileNoLogIsOpen) {
  LogPrint("dropped %d", 1);
  OpenLog(Path("a.log").c_str());
  CloseLog();
  LogPrint("dropped %d", 2);
  LogSehException("x", 1);
  EXPECT_EQ(FileBytes(Path("a.log")), "");
  // The single entry is a.log, so the dropped lines created no file of their own.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree_.Root()), {}), 1);
}

TEST_F(RunLog, OpensAreNotCountedAndTheFirstCloseEndsTheLog) {
  tree_.Write("b.log", "kept");
  OpenLog(Path("a.log").c_str());
  LogPrint("first %s", "line");
  OpenLog(Path("b.log").c_str());  // ignored: a is still the run log
  LogPrint("second %d%%", 50);
  CloseLog();
  LogPrint("dropped");
  // Two opens were asked for, but the first close already ended the log; this one finds none open
  // and must do no harm.
  CloseLog();
  EXPECT_EQ(FileBytes(Path("a.log")), "first line\r\nsecond 50%\r\n");
  EXPECT_EQ(FileBytes(Path("b.log")), "kept");

  OpenLog(Path("a.log").c_str());  // opened again: starts empty
  LogPrint("%s", "100%d");         // the formatted text is not formatted again
  CloseLog();
  EXPECT_EQ(FileBytes(Path("a.log")), "100%d\r\n");
}

TEST_F(RunLog, LongLinesAreCutAt1023BytesWithoutSplittingACharacter) {
  auto repeat = [](const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string zhong = "中";  // two bytes in CP936
  // The limit counts CP936 bytes: 511 characters take 1022, and a leading "a" fills the limit at
  // 1023. Without the "a" a 512th character would need bytes 1023 and 1024, so it is dropped
  // whole. In the last case the "\n" is byte 1023 and still fits; its expansion to "\r\n" does not
  // count against the limit.
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {repeat("a", 1023), repeat("a", 1023)},
      {repeat("a", 1500), repeat("a", 1023)},
      {"a" + repeat(zhong, 511), "a" + repeat(zhong, 511)},    // exactly 1023 bytes
      {repeat(zhong, 750), repeat(zhong, 511)},                // byte 1023 would split one
      {"a" + repeat(zhong, 750), "a" + repeat(zhong, 511)},    // the cut falls between two
      {repeat("a", 1022) + "\n", repeat("a", 1022) + "\r\n"},  // a line end inside the line
  };
  for (const Case& c : cases) {
    OpenLog(Path("long.log").c_str());
    LogPrint("%s", c.text.c_str());
    CloseLog();
    EXPECT_EQ(FileBytes(Path("long.log")), c.written + "\r\n") << c.text.size() << " bytes";
  }
}

TEST_F(RunLog, ExceptionLines) {
  OpenLog(Path("e.log").c_str());
  std::out_of_range outOfRange("index 7");
  LogException("TRunTestForm::BtnRunTestClick", outOfRange);
  const std::exception& base = outOfRange;  // the dynamic type names the class
  LogException("x", base);
  // The code is written as a signed 32-bit decimal: 0xC0000005 becomes -1073741819.
  LogSehException("x", kAccessViolation);
  CloseLog();
  EXPECT_EQ(FileBytes(Path("e.log")),
            "异常: TRunTestForm::BtnRunTestClick std::out_of_range index 7\r\n"
            "异常: x std::out_of_range index 7\r\n"
            "SEH 异常: x -1073741819\r\n");
}

TEST_F(RunLog, FileErrorsAreNamedOnStandardErrorAndInTheOpenLog) {
  tree_.Folder("folder.log");
  testing::StandardErrorCapture errors;
  OpenLog(Path("folder.log").c_str());  // cannot be opened: no log is open
  LogFileError("dropped.vkr", ENOSPC);
  OpenLog(Path("a.log").c_str());
  LogFileError("temp.vkr", ENOSPC);
  {
    // A full folder: the log's own first failing write is named once, on standard error only.
    testing::FileSizeLimit limit(FileBytes(Path("a.log")).size() + 4);
    // The limit leaves room for four more bytes, so "long" reaches the file and the rest fails
    // with "File too large". The next line fails too but is not reported again.
    LogPrint("longer than the room left");
    LogPrint("also lost");
  }
  CloseLog();
  EXPECT_EQ(errors.Text(), Path("folder.log") + ": Is a directory\n" +
                               "dropped.vkr: No space left on device\n" +
                               "temp.vkr: No space left on device\n" + Path("a.log") + ": File too large\n");
  EXPECT_EQ(FileBytes(Path("a.log")), "temp.vkr: No space left on device\r\nlong");
}

// Threads keep logging long lines while the log is opened and closed under them: every line in
// every file is whole, and nothing is written while the log is closed.
TEST_F(RunLog, LinesOfThreadsAcrossACloseAreWholeOrDropped) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> attempts{0};
  std::vector<std::thread> threads;
  // Keeps each line well below the 1023-byte cut, so a shortened line can only come from a fault
  // in locking.
  const std::string filler(900, 'x');
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; !stop.load(); ++i) {
        LogPrint("thread %d line %d %s end", t, i, filler.c_str());
        attempts.fetch_add(1);
      }
    });
  }
  auto waitForLines = [&] {
    // Counts finished calls, dropped ones included, so the wait also ends while the log is closed.
    // Each of the four threads can have one call under way here, so at least 46 of the 50 began
    // after the preceding OpenLog or CloseLog.
    uint64_t target = attempts.load() + 50;
    while (attempts.load() < target) std::this_thread::yield();
  };
  for (int round = 0; round < kRounds; ++round) {
    OpenLog(Path(("t" + std::to_string(round) + ".log").c_str()).c_str());
    waitForLines();
    CloseLog();
    waitForLines();
  }
  stop.store(true);
  // No ASSERT may stand between starting the threads and this join: an early return would destroy
  // joinable threads, which terminates the process.
  for (std::thread& thread : threads) thread.join();

  for (int round = 0; round < kRounds; ++round) {
    std::string bytes = FileBytes(Path(("t" + std::to_string(round) + ".log").c_str()));
    ASSERT_FALSE(bytes.empty());
    std::size_t lineLength = 0;
    for (std::size_t at = 0; at < bytes.size(); at += lineLength) {
      std::size_t end = bytes.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "a line cut short in round " << round;
      lineLength = end + 2 - at;
      int t = -1, i = -1;
      ASSERT_EQ(std::sscanf(bytes.c_str() + at, "thread %d line %d ", &t, &i), 2) << "round " << round;
      // Rebuilds the line from the two numbers just parsed, so bytes of another thread mixed into
      // the filler or the end show up as a difference.
      std::string whole =
          "thread " + std::to_string(t) + " line " + std::to_string(i) + " " + filler + " end\r\n";
      ASSERT_EQ(bytes.substr(at, lineLength), whole) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace vesk
