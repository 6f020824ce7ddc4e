/*
 * Runs the whole start-up against a fake environment and checks whether it refuses or reaches the
 * message loop, which boxes it shows and what it writes to the trace. Run arms a zero timer before
 * it calls StartUp, so the timer fires only once the message loop turns. Its handler records the
 * state of the windows and closes the main one, which ends the loop. A refused start never gets
 * that far, so loopRan stays false.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/environment.h"
#include "app/formlicense.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "net/frmupload.h"
#include "platform/textfile.h"
#include "support/fakedialogs.h"
#include "support/fakedriveplatform.h"
#include "support/workdir.h"
#include "views/upddetails.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

using testing::FakeDialogs;
using testing::WorkingDirectory;

// Answers with the fixed values of one case, so the checks do not depend on the machine, user or
// screen that runs the test.
class FakeEnvironment : public I_StartupEnvironment {
 public:
  FakeEnvironment(std::string kernel, uint32_t uid, QSize screen)
      : kernel_(kernel), uid_(uid), screen_(screen) {}
  std::string KernelName() override { return kernel_; }
  uint32_t EffectiveUserId() override { return uid_; }
  QSize PrimaryScreenSize() override { return screen_; }

 private:
  std::string kernel_;
  uint32_t uid_;
  QSize screen_;
};

// The trace of a start that passes all checks. A screen that is too small leaves only the first
// line; a wrong kernel or user is refused before anything is written.
const std::string kFullTrace =
    "屏幕大小\r\n增加设置大小\r\nApplication->Initialize();\r\nApplication->Title\r\nApplication->Run()\r\n";

// What the running program looked like once its message loop had started.
struct SeenInLoop {
  bool loopRan = false;
  bool mainShown = false;
  bool othersHidden = false;
  QString licenseText;
};

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkingDirectory::Write("license.rtf", "GPL-3.0-or-later\n");
    // A leftover file that a successful start must delete and a refused one must leave alone.
    WorkingDirectory::Write("00000001.VKL", "stale");
  }

  // Runs start-up; once the message loop runs, inLoop (if any) acts, then the main window closes.
  int Run(FakeEnvironment environment, std::function<void()> inLoop = {}) {
    // The timer is local to one run: after a refused start it is destroyed without having fired
    // and cannot disturb the next case.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      seen.loopRan = true;
      seen.mainShown = VeskMain && VeskMain->isVisible();
      seen.othersHidden = !frmLicense->isVisible() && !RunTestForm->isVisible() && !VeskChart->isVisible() &&
                          !updateDetails->isVisible() && !formUpload->isVisible();
      seen.licenseText = frmLicense->RichEdit1->toPlainText();
      // If inLoop throws, the close below is skipped and the loop has to end through the program's
      // own exception handling.
      if (inLoop) inLoop();
      VeskMain->close();
    });
    closer.start(0);
    TextFile trace;
    // Truncating gives each run an empty init.log, so a start refused before its first trace line
    // reads as an empty string.
    trace.Open(kTraceFileName, TextFile::Mode::kTruncate);
    // The cast holds only if the test program created its application object as a VeskApplication.
    return StartUp(*static_cast<VeskApplication*>(qApp), trace, environment);
  }

  WorkingDirectory directory;
  FakeDialogs dialogs;
  testing::FakeDrivePlatform platform;
  SeenInLoop seen;
};

TEST_F(StartUpTest, ChecksRefuseOrStartWithTheTraceOfTheirStep) {
  // The screen cases test both sides of the limit: 1024x576 fails on height alone, 799x600 misses
  // the width by one, and exactly 800x600 passes. The empty braces give an invalid QSize of -1x-1,
  // which is refused too.
  struct Case {
    std::string kernel;
    uint32_t uid;
    QSize screen;
    const char* refusal;  // null: the program starts
    std::string trace;
  } cases[] = {
      {"Darwin", 0, {1024, 768}, "Vesk 要求使用 Windows 2000 或 Windows XP ", ""},
      {"", 0, {1024, 768}, "Vesk 要求使用 Windows 2000 或 Windows XP ", ""},
      {"Linux", 1000, {1024, 768}, "您必须登录为管理员身份使用 Vesk。", ""},
      {"Linux", 0, {1024, 576}, "Vesk 要求最小屏幕分辨率为 800x600。", "屏幕大小\r\n"},
      {"Linux", 0, {799, 600}, "Vesk 要求最小屏幕分辨率为 800x600。", "屏幕大小\r\n"},
      {"Linux", 0, {}, "Vesk 要求最小屏幕分辨率为 800x600。", "屏幕大小\r\n"},
      {"Linux", 0, {800, 600}, nullptr, kFullTrace},
      {"Linux", 0, {1920, 1080}, nullptr, kFullTrace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kernel + " uid " + std::to_string(c.uid) + " " + std::to_string(c.screen.width()) + "x" +
                 std::to_string(c.screen.height()));
    // All cases share one fixture, so boxes and observations are cleared, and the leftover file is
    // written again because a successful start deletes it.
    dialogs.shown.clear();
    seen = {};
    WorkingDirectory::Write("00000001.VKL", "stale");
    // StartUp returns 0 for a refusal as well, so the return value does not tell the two outcomes
    // apart.
    EXPECT_EQ(Run({c.kernel, c.uid, c.screen}), 0);
    EXPECT_EQ(WorkingDirectory::Read("init.log"), c.trace);
    if (c.refusal) {
      ASSERT_EQ(dialogs.shown.size(), 1u);
      EXPECT_EQ(dialogs.shown[0].kind, FakeDialogs::Kind::System);
      EXPECT_EQ(dialogs.shown[0].text, c.refusal);
      EXPECT_EQ(dialogs.shown[0].caption, "Vesk");
      EXPECT_FALSE(seen.loopRan);
      EXPECT_TRUE(WorkingDirectory::Exists("00000001.VKL"));
    } else {
      EXPECT_TRUE(dialogs.shown.empty());
      EXPECT_TRUE(seen.loopRan);
      EXPECT_TRUE(seen.mainShown);
      EXPECT_TRUE(seen.othersHidden);
      EXPECT_EQ(seen.licenseText, "GPL-3.0-or-later\n");
      EXPECT_FALSE(WorkingDirectory::Exists("00000001.VKL"));
    }
    EXPECT_EQ(VeskMain, nullptr);
  }
}

TEST_F(StartUpTest, MissingLicenceShowsOneErrorBoxAndStartUpGoesOn) {
  unlink("license.rtf");
  EXPECT_EQ(Run({"Linux", 0, {1024, 768}}), 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, FakeDialogs::Kind::Exception);
  EXPECT_EQ(dialogs.shown[0].text, "无法打开文件 license.rtf.");
  EXPECT_TRUE(seen.loopRan);
  // The missing licence is reported in a box but leaves no mark in the trace, unlike an exception
  // inside the message loop.
  EXPECT_EQ(WorkingDirectory::Read("init.log"), kFullTrace);
}

TEST_F(StartUpTest, ExceptionInAHandlerEndsTheLoopThroughTheErrorPath) {
  // Thrown from a timer's handler inside the message loop, before the main window is closed.
  EXPECT_EQ(Run({"Linux", 0, {1024, 768}}, [] { throw std::runtime_error("处理程序失败"); }), 0);
  EXPECT_EQ(WorkingDirectory::Read("init.log"), kFullTrace + "Exception\r\n");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, FakeDialogs::Kind::Exception);
  EXPECT_EQ(dialogs.shown[0].text, "处理程序失败");
  EXPECT_EQ(VeskMain, nullptr);
}

}  // namespace
}  // namespace vesk
