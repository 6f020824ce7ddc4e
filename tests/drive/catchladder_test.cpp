/*
 * Runs small bodies through RunCatching and compares both the returned BodyEnd and the exact bytes
 * of the log. A std::exception is logged under the first tag with its type name and message. A
 * SystemFault and any other thrown type share kFault and the second tag, and differ only in the
 * logged code.
 */
#include "drive/catchladder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "drive/runlog.h"
#include "faketree.h"
#include "platform/systemfault.h"
#include "support/filebytes.h"

namespace vesk {
namespace {

TEST(CatchLadder, AnswersHowTheBodyEndedAndLogsUnderItsTag) {
  struct Case {
    const char* name;
    void (*body)();
    BodyEnd end;
    std::string logged;
  } cases[] = {
      {"returns", [] {}, BodyEnd::kReturned, ""},
      {"language exception", [] { throw std::out_of_range("index 7"); }, BodyEnd::kException,
       "异常: Language std::out_of_range index 7\r\n"},
      {"fault", [] { throw SystemFault{kAccessViolation}; }, BodyEnd::kFault,
       "SEH 异常: Fault -1073741819\r\n"},
      {"anything else", [] { throw 42; }, BodyEnd::kFault, "SEH 异常: Fault -529697949\r\n"},
  };
  for (const Case& c : cases) {
    testing::FakeTree tree;
    const std::string log = tree.Path("ladder.log");
    OpenLog(log.c_str());
    EXPECT_EQ(RunCatching({"Language", "Fault"}, c.body), c.end) << c.name;
    // The log is closed before its file is read, so that the comparison sees the complete output.
    CloseLog();
    EXPECT_EQ(testing::FileBytes(log), c.logged) << c.name;
  }
}

TEST(CatchLadder, TheBodyRunsOnceWithWhatItCaptured) {
  int runs = 0;
  EXPECT_EQ(RunCatching({"a", "b"}, [&] { ++runs; }), BodyEnd::kReturned);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vesk
