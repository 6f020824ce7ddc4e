#include "app/startup.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/environment.h"
#include "app/formlicense.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "drive/faketree.h"
#include "drive/version.h"
#include "net/updateindex.h"
#include "platform/textfile.h"
#include "support/fakedialogs.h"
#include "support/fakedriveplatform.h"
#include "support/plantedfiles.h"
#include "support/processes.h"
#include "support/workdir.h"
#include "vesk_config.h"
#include "views/driveselect.h"
#include "views/frmupload.h"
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
    return WithCloser(inLoop, [&] {
      TextFile trace;
      trace.Open(kTraceFileName, TextFile::Mode::kTruncate);
      return StartUp(*static_cast<VeskApplication*>(qApp), trace, environment);
    });
  }
  // Runs the program from its first step, as main does.
  int RunProgram(FakeEnvironment environment) {
    return WithCloser(
        {}, [&] { return StartInWorkingFolder(*static_cast<VeskApplication*>(qApp), environment); });
  }

  int WithCloser(std::function<void()> inLoop, std::function<int()> start) {
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      seen.loopRan = true;
      seen.mainShown = VeskMain && VeskMain->isVisible();
      seen.othersHidden = !frmLicense->isVisible() && !RunTestForm->isVisible() && !VeskChart->isVisible() &&
                          !updateDetails->isVisible() && !formUpload->isVisible();
      seen.othersHidden = seen.othersHidden && VeskSelect && !VeskSelect->isVisible();
      seen.licenseText = frmLicense->RichEdit1->toPlainText();
      if (inLoop) inLoop();
      VeskMain->close();
    });
    closer.start(0);
    return start();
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

// A second copy on the working folder of a running one is refused before it touches any file there;
// beside a copy running on another folder the program starts, and removes what a gone copy left: a
// temporary file, and the local update index of a check killed while it ran.
TEST_F(StartUpTest, SecondCopyOnTheSameFolderIsRefused) {
  // The program file "vesk" is a copy of this test program, which carries the program's version.
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), kProgramFile);
  std::string index;
  ASSERT_TRUE(UpdateIndexName(VESK_VERSION_TEXT, &index));
  const std::string leftover = ".vesk-" + std::to_string(testing::GoneProcessId()) + "-0123456789abcdef.tmp";
  for (const std::string& name : {leftover, index}) WorkingDirectory::Write(name, "partial");
  {
    testing::FolderHolder running(directory.Path());
    ASSERT_TRUE(running.Held());
    EXPECT_EQ(RunProgram({"Linux", 0, {1024, 768}}), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, FakeDialogs::Kind::System);
    EXPECT_EQ(dialogs.shown[0].text, "Vesk 已经在此文件夹中运行。");
    EXPECT_EQ(dialogs.shown[0].caption, "Vesk");
    EXPECT_FALSE(seen.loopRan);
    EXPECT_FALSE(WorkingDirectory::Exists("init.log"));
    EXPECT_TRUE(WorkingDirectory::Exists("00000001.VKL"));
    EXPECT_TRUE(WorkingDirectory::Exists(leftover));
    EXPECT_TRUE(WorkingDirectory::Exists(index));
  }
  dialogs.shown.clear();
  testing::FakeTree elsewhere;
  testing::FolderHolder running(elsewhere.Root());
  ASSERT_TRUE(running.Held());
  EXPECT_EQ(RunProgram({"Linux", 0, {1024, 768}}), 0);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(seen.loopRan);
  EXPECT_EQ(WorkingDirectory::Read("init.log"), kFullTrace);
  EXPECT_FALSE(WorkingDirectory::Exists(leftover));
  EXPECT_FALSE(WorkingDirectory::Exists(index));
}

// A user planted hard links to a file it cannot write under the trace's and the first run log's
// names: the program starts as usual, names the two files it could not write, and writes nothing
// through them.
TEST_F(StartUpTest, LogNamesPlantedAsHardLinksAreNotWrittenThrough) {
  testing::OutsideFile outside;
  std::string whyNot;
  for (const char* name : {"init.log", "veskinit.log"}) ASSERT_TRUE(outside.LinkAs(name, &whyNot)) << whyNot;
  testing::StandardErrorCapture errors;
  EXPECT_EQ(RunProgram({"Linux", 0, {1024, 768}}), 0);
  const std::string lines = "\n" + errors.Text();
  EXPECT_TRUE(seen.loopRan);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(outside.Unchanged());
  for (const char* line : {"\ninit.log: Too many links\n", "\nveskinit.log: Too many links\n"})
    EXPECT_NE(lines.find(line), std::string::npos) << lines;
}

}  // namespace
}  // namespace vesk
