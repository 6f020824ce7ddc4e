#include <gtest/gtest.h>
#include <unistd.h>

#include <QEvent>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "net/updateindex.h"
#include "support/fakeclock.h"
#include "support/fakedialogs.h"
#include "support/httpresponder.h"
#include "support/loopbacklimits.h"
#include "support/workdir.h"
#include "vesk_config.h"
#include "views/frmupload.h"
#include "views/qtext.h"

namespace vesk {
namespace {

using testing::HttpReply;
using testing::WorkingDirectory;

const char* const kNoLibraries = "没有新的基准数据库文件可用。";
const char* const kFetched = "更新基准数据库文件下载成功。";
const char* const kFailed = "在更新期间出错。";

std::string Found(int count) {
  return std::to_string(count) + " 发现有新的基准数据库文件。您是否现在就要更新?";
}

// What the user saw: each message with the state of the windows and the clock when it came up,
// and each showing of the wait window with its text and how long it stayed.
class CheckWatcher : public QObject, public testing::FakeDialogs {
 public:
  struct Message {
    std::string text;
    bool mainVisible;
    bool waitVisible;
  };
  // hiddenMs stays 0 from the Show event until the Hide event that follows it.
  struct Wait {
    std::string text;
    uint32_t shownMs;
    uint32_t hiddenMs;
  };

  // formUpload must already exist here, since the filter is installed on it at once.
  CheckWatcher(TVeskMain& main, testing::FakeClock& clock) : main_(main), clock_(clock) {
    formUpload->installEventFilter(this);
  }

  ModalResult MessageDlg(const char* text, MsgDlgType type, MsgDlgButtons buttons) override {
    EXPECT_EQ(type, MsgDlgType::Information);
    // The expected buttons follow from the text: a message containing 是否 is a question and needs
    // Yes and No, any other needs Ok.
    EXPECT_EQ(buttons,
              std::string(text).find("是否") != std::string::npos ? MsgDlgButtons::YesNo : MsgDlgButtons::Ok)
        << text;
    // Recorded before the base class answers, so the window states are those of the moment the
    // message came up.
    messages.push_back({text, main_.isVisible(), formUpload->isVisible()});
    return FakeDialogs::MessageDlg(text, type, buttons);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show)
      waits.push_back({ToCp936(formUpload->Label1->text()), clock_.TickMs(), 0});
    // A Hide belongs to the latest Show. One that arrives while the list is empty is dropped,
    // because back() needs an element.
    if (event->type() == QEvent::Hide && !waits.empty()) waits.back().hiddenMs = clock_.TickMs();
    return false;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Message& message : messages) texts.push_back(message.text);
    return texts;
  }

  std::vector<Message> messages;
  std::vector<Wait> waits;

 private:
  TVeskMain& main_;
  testing::FakeClock& clock_;
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program file "vesk" is a copy of this test program, which carries the program's version
    // block (a link would not do: the version lookup never follows one).
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), kProgramFile);
    version = GetFileVersionString(kProgramFile);
    ASSERT_EQ(version, VESK_VERSION_TEXT);
    main.webServer = server.Host();
    // The check's own body limits, with times short enough for a test.
    main.newHttpGet = [this](const TransferLimits& limits) {
      requestedLimits.push_back(limits);
      TransferLimits shortened = testing::kLoopbackLimits;
      shortened.maxBodyBytes = limits.maxBodyBytes;
      shortened.totalSeconds = 2;
      return NewHttpGet(shortened);
    };
    main.show();
    ASSERT_TRUE(UpdateIndexName(version, &indexName));
  }
  // The request target of file name of the web folder.
  static std::string Target(const std::string& name) {
    std::string url = WebFolderUrl("h", name);
    return url.substr(url.find("/vesk/"));
  }
  void ServeIndex(const std::string& content) { server.Set(Target(indexName), {200, content}); }
  void ServeLibrary(const std::string& name, int status = 200) {
    server.Set(Target(name), {status, "lib " + name});
  }

  // Runs the check and the checks that hold on every path through it.
  void Check() {
    main.btUpdatesClick();
    EXPECT_TRUE(main.isVisible()) << "the main window is shown again";
    EXPECT_FALSE(formUpload->isVisible());
    for (const auto& message : watcher.messages) {
      EXPECT_FALSE(message.mainVisible) << message.text;
      EXPECT_FALSE(message.waitVisible) << message.text;
    }
    for (const auto& wait : watcher.waits) EXPECT_GE(wait.hiddenMs - wait.shownMs, 2000u) << wait.text;
    EXPECT_FALSE(WorkingDirectory::Exists(indexName)) << "the local index is deleted";
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_NE(entry.path().extension(), ".tmp") << "no temporary download is left";
    // The check closed its run log: a new one opens under another name.
    OpenLog("after.log");
    CloseLog();
    EXPECT_TRUE(WorkingDirectory::Exists("after.log"));
  }

  std::vector<std::string> Requested() const {
    std::vector<std::string> requested;
    // substr(6) drops the six characters of "/vesk/" and leaves the name still escaped:
    // "/vesk/a.vkl" becomes "a.vkl".
    for (const std::string& target : server.Requests())
      requested.push_back(target == Target(indexName) ? "index" : target.substr(6));
    return requested;
  }

  // The program's wait window for the fixture's lifetime.
  struct WaitWindow {
    WaitWindow() { formUpload = new TformUpload; }
    ~WaitWindow() {
      delete formUpload;
      formUpload = nullptr;
    }
  };

  WorkingDirectory folder;
  testing::FakeClock clock;
  testing::HttpResponder server;
  WaitWindow waitWindow;
  TVeskMain main;
  CheckWatcher watcher{main, clock};
  std::string version;
  std::string indexName;
  // What the check asked of each downloader, in order.
  std::vector<TransferLimits> requestedLimits;
};

TEST_F(UpdateCheckTest, IndexWithoutLibrariesAndTheVersionComparison) {
  const struct {
    std::string line1;
    bool newer;
  } cases[] = {
      {version, false}, {version + "0", true}, {version.substr(0, version.size() - 1), false},
      {"9", true},      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line1);
    watcher.messages.clear();
    watcher.waits.clear();
    ServeIndex(c.line1 + "\r\n");
    Check();
    std::vector<std::string> expected{kNoLibraries};
    if (c.newer) expected.push_back("发现有 Vesk 新版本，请去 " + server.Host() + " 下载!");
    EXPECT_EQ(watcher.Texts(), expected);
    ASSERT_EQ(watcher.waits.size(), 1u);
    EXPECT_EQ(watcher.waits[0].text, "正在检查新的基准数据和 Vesk 更新。");
  }
}

TEST_F(UpdateCheckTest, LinesThatNameNoLibraryAreNeitherCountedNorFetched) {
  ServeIndex(
      version +
      "\r\n;comment.vkl\r\n\r\n\ttab.vkl\r\n\xB8\xFC.vkl\r\na/b.vkl\r\na\\b.vkl\r\nc:d.vkl\r\n.x.vkl\r\n" +
      std::string(256, 'n') + "\r\n");
  Check();
  EXPECT_EQ(watcher.Texts(), std::vector<std::string>{kNoLibraries});
  EXPECT_EQ(Requested(), std::vector<std::string>{"index"});
}

TEST_F(UpdateCheckTest, MissingLibrariesAreFetched) {
  WorkingDirectory::Write("present.vkl", "kept");
  ASSERT_EQ(symlink("present.vkl", "link.vkl"), 0);
  ServeIndex(version + "\r\npresent.vkl\r\nlib.vkl  \r\na.vkl\r\na.vkl\r\nlink.vkl\r\n");
  for (const char* name : {"lib.vkl  ", "a.vkl", "link.vkl"}) ServeLibrary(name);
  Check();
  EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{Found(4), kFetched}));
  EXPECT_EQ(Requested(), (std::vector<std::string>{"index", "lib.vkl%20%20", "a.vkl", "link.vkl"}))
      << "a name listed twice is fetched once";
  EXPECT_EQ(WorkingDirectory::Read("lib.vkl  "), "lib lib.vkl  ");
  EXPECT_EQ(WorkingDirectory::Read("present.vkl"), "kept");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("link.vkl")))
      << "a link counts as missing and is replaced";
  ASSERT_EQ(watcher.waits.size(), 4u);
  EXPECT_EQ(watcher.waits[1].text, "下载文件: lib.vkl  ");
  // The index is given 1 MiB and a minute; a library the downloads' own 64 MiB and 15 minutes.
  ASSERT_EQ(requestedLimits.size(), 4u);
  EXPECT_EQ(requestedLimits[0].maxBodyBytes, 1 << 20);
  EXPECT_EQ(requestedLimits[0].totalSeconds, 60);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(requestedLimits[i].maxBodyBytes, 64 << 20);
    EXPECT_EQ(requestedLimits[i].totalSeconds, 900);
  }
}

TEST_F(UpdateCheckTest, AFailedLibraryDoesNotStopTheOthers) {
  ServeIndex(version + "0\r\na.vkl\r\nb.vkl\r\nc.vkl\r\n");
  ServeLibrary("a.vkl");
  ServeLibrary("b.vkl", 404);
  ServeLibrary("c.vkl");
  Check();
  // The version message comes between the question and the result. One failure among three fetches
  // is enough for kFailed in place of kFetched.
  EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{
                                 Found(3), "发现有 Vesk 新版本，请去 " + server.Host() + " 下载!", kFailed}));
  EXPECT_EQ(Requested(), (std::vector<std::string>{"index", "a.vkl", "b.vkl", "c.vkl"}));
  EXPECT_TRUE(WorkingDirectory::Exists("a.vkl"));
  EXPECT_FALSE(WorkingDirectory::Exists("b.vkl"));
  EXPECT_TRUE(WorkingDirectory::Exists("c.vkl"));
  EXPECT_NE(WorkingDirectory::Read("veskinternet.log").find("异常: doGet vesk::NetworkError HTTP status 404"),
            std::string::npos);
}

TEST_F(UpdateCheckTest, AnsweringNoFetchesNothing) {
  // 200 bytes in line 1: its first 127 are the newest version, the rest is a library line.
  const std::string line1 = version + std::string(200 - version.size(), '9');
  ServeIndex(line1 + "\r\n");
  // The other tests queue no answer, and there the libraries are fetched.
  watcher.answers.push_back(ModalResult::No);
  Check();
  EXPECT_EQ(watcher.Texts(),
            (std::vector<std::string>{Found(1), "发现有 Vesk 新版本，请去 " + server.Host() + " 下载!"}));
  EXPECT_EQ(Requested(), std::vector<std::string>{"index"});
}

TEST_F(UpdateCheckTest, AFailedIndexShowsBothMessagesAfterTheWait) {
  // The first reply fails by its status, the second has status 200 but a body that ends too early.
  for (const HttpReply& reply : {HttpReply{404, ""}, HttpReply{200, "cut", HttpReply::Kind::CutShort}}) {
    SCOPED_TRACE(reply.status);
    watcher.messages.clear();
    watcher.waits.clear();
    server.Set(Target(indexName), reply);
    const uint32_t start = clock.TickMs();
    Check();
    // Without a usable index no library is known, so the "nothing new" message still comes before
    // the error.
    EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{kNoLibraries, kFailed}));
    ASSERT_EQ(watcher.waits.size(), 1u);
    EXPECT_GE(watcher.waits[0].hiddenMs - start, 2000u);
    EXPECT_NE(WorkingDirectory::Read("veskinternet.log").find("异常: doGet "), std::string::npos);
  }
}

TEST_F(UpdateCheckTest, ATricklingIndexEndsTheWaitAtTheTimeLimit) {
  // 2 bytes a second pass the low-speed limit; 40 bytes would take 20 s.
  server.Set(Target(indexName), {200, std::string(40, 'v'), HttpReply::Kind::Trickle});
  const auto start = std::chrono::steady_clock::now();
  Check();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_EQ(watcher.Texts(), (std::vector<std::string>{kNoLibraries, kFailed})) << "as a failed index";
  ASSERT_EQ(watcher.waits.size(), 1u);
  EXPECT_NE(WorkingDirectory::Read("veskinternet.log").find("异常: doGet vesk::NetworkError "),
            std::string::npos);
}

}  // namespace
}  // namespace vesk
