/*
 * Runs a member function inside the thread frame and checks what the frame leaves behind: the
 * state, the done flag and the log. A normal return keeps the state at kRunning and logs nothing.
 * An exception sets kFailed and writes one line, under the first tag for a std::exception and
 * under the second for a SystemFault or any other thrown type. The done flag is 1 in each case, so
 * a waiting owner is released after a failure too.
 */
#include "bench/threadframe.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "logcapture.h"
#include "platform/systemfault.h"

namespace vesk {
namespace {

// Kind 0 matches no branch, so Work returns normally.
struct Thrower {
  int kind;
  void Work() {
    if (kind == 1) throw std::runtime_error("drive gone");
    if (kind == 2) throw SystemFault{kIntegerDivideByZero};
    if (kind == 3) throw 42;
  }
};

TEST(ThreadFrame, LogsEachKindOfExceptionWithItsTagAndFails) {
  struct Case {
    int kind;
    uint32_t state;
    std::string linePrefix;
  } cases[] = {
      {0, kRunning, ""},
      {1, kFailed, "异常: FirstTag "},
      {2, kFailed, "SEH 异常: SecondTag -1073741676"},
      {3, kFailed, "SEH 异常: SecondTag " + std::to_string(kForeignExceptionCode)},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    std::atomic<uint32_t> state{kRunning}, done{0};
    Thrower thrower{c.kind};
    RunMemberInThreadFrame<&Thrower::Work>({"FirstTag", "SecondTag"}, state, done, &thrower);
    EXPECT_EQ(state.load(), c.state) << c.kind;
    EXPECT_EQ(done.load(), 1u) << c.kind;
    auto lines = log.Lines();
    if (c.linePrefix.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.kind;
      // Only the start is compared, because a language exception's message follows the tag.
      EXPECT_EQ(lines[0].substr(0, c.linePrefix.size()), c.linePrefix);
    }
  }
}

TEST(ThreadFrame, LanguageExceptionLineCarriesTheMessage) {
  testing::LogCapture log;
  std::atomic<uint32_t> state{kRunning}, done{0};
  Thrower thrower{1};
  RunMemberInThreadFrame<&Thrower::Work>({"FirstTag", "SecondTag"}, state, done, &thrower);
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("drive gone"), std::string::npos);
}

}  // namespace
}  // namespace vesk
