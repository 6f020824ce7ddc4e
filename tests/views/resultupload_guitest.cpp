/*
 * Runs the chart window's btUploadClick from the click to the final message, with fakes for
 * dialogs, clock and processor, and checks the mail, the folder, the run log and which windows are
 * visible. The fixture creates the windows behind the global pointers that the upload works with.
 * The click does not return while the details window is open, so Upload queues the action that
 * fills in and closes it beforehand. The mail goes either to RecordingSender or, through MailTo,
 * to a loopback address.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/logcapture.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "report/resultnames.h"
#include "stored/storeddisk.h"
#include "support/fakeclock.h"
#include "support/fakedialogs.h"
#include "support/loopbacklimits.h"
#include "support/mailparts.h"
#include "support/resultfixture.h"
#include "support/scriptedprocessor.h"
#include "support/smtpsink.h"
#include "support/workdir.h"
#include "vesk_config.h"
#include "views/frmupload.h"
#include "views/qtext.h"
#include "views/upddetails.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

using testing::ResultFixture;
using testing::WorkingDirectory;

const char* const kMailbox = "results@sink.test";
const char* const kLongTestOnly = "只有经过“连续测试”才可上传，请更改您的选项并重新测试，然后上传结果。";
const char* const kSent = "测试结果已成功地更新，谢谢您!";
const char* const kSendFailed = "发送结果出错，您的计算机是否已与 Internet 连接?";

// The working folder's names besides the upload's run log.
std::set<std::string> FolderNames() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.insert(entry.path().filename().string());
  // Erasing a name that is absent does nothing, so a listing taken before the first upload can
  // equal one taken after it.
  names.erase("veskinternet.log");
  return names;
}

// A mail sender that keeps what it was asked to send within which limits, and what the windows
// showed at that moment.
struct SentMail {
  TransferLimits limits;
  std::string resultFile, sender, version, recipient;
  bool fileThere;
  bool chartVisible;
  bool waitVisible;
  std::string waitText;
};

// The snapshot has to be taken inside Send: by the time the click returns, the result file is
// deleted, the wait window hidden and the chart shown again. IsDone answers 1 from the start, so
// no transfer is ever pending. The list is held by reference and must outlive the sender.
class RecordingSender : public I_VeskSendBenchEmail {
 public:
  RecordingSender(std::vector<SentMail>& sent, bool succeeds, const TransferLimits& limits)
      : sent_(sent), succeeds_(succeeds), limits_(limits) {}
  void Send(const char* resultFile, const char* sender, const char* version, const char* recipient) override {
    sent_.push_back({limits_, resultFile, sender, version, recipient, WorkingDirectory::Exists(resultFile),
                     VeskChart->isVisible(), formUpload->isVisible(), ToCp936(formUpload->Label1->text())});
  }
  int IsDone() override { return 1; }
  int Succeeded() override { return succeeds_; }

 private:
  std::vector<SentMail>& sent_;
  bool succeeds_;
  TransferLimits limits_;
};

class UploadTest : public ::testing::Test {
 protected:
  // The program's windows the upload uses, for the fixture's lifetime.
  struct Windows {
    Windows() {
      formUpload = new TformUpload;
      updateDetails = new TupdateDetails;
      // With no hardware query the details window adds nothing from the machine the tests run on.
      updateDetails->newHardwareQuery = [] { return nullptr; };
      VeskChart = new TVeskChart;
    }
    // Deletes in reverse order of creation and clears each global, so that no pointer to a deleted
    // window is left for the next test.
    ~Windows() {
      delete VeskChart;
      VeskChart = nullptr;
      delete updateDetails;
      updateDetails = nullptr;
      delete formUpload;
      formUpload = nullptr;
    }
  };

  void SetUp() override {
    processor.counter = {1000, 1000 + 3000000000ull};
    // Both logs travel with the mail; TheMailReachesTheSink finds them again as its last two
    // attachments.
    WorkingDirectory::Write("veskinit.log", "refresh lines\r\n");
    WorkingDirectory::Write("vesktest.log", "test lines\r\n");
    ShowResult(ResultFixture());
    RecordMails(true);
  }

  // Clears the charts before adding, so a test that calls this again replaces the result SetUp put
  // there, and Result(0) is the one just opened.
  void ShowResult(const ResultFixture& result) {
    chart().ClearCharts(true);
    chart().SetUploadAllowed(true);
    chart().AddResult(result.Open());
    chart().resultsMailbox = kMailbox;
    chart().show();
  }
  void RecordMails(bool succeed) {
    chart().newSendBenchEmail = [this, succeed](const TransferLimits& limits) {
      return std::make_unique<RecordingSender>(sent, succeed, limits);
    };
  }
  // Ignores the limits the upload asks for and uses the loopback ones, so a test is not tied to
  // the 300 seconds of a real mail. The server name is read when the sender is made, not when this
  // is called.
  void MailTo(const std::string& server) {
    chart().mailServer = server;
    chart().newSendBenchEmail = [this](const TransferLimits&) {
      return NewSendBenchEmail(chart().mailServer.c_str(), testing::kLoopbackLimits);
    };
  }

  // Runs the upload; inDetails acts on the shown details window and closes it.
  void Upload(const std::function<void()>& inDetails) {
    // Must be queued before the click: the zero timer fires in the event loop that runs while the
    // details window is open. Queued afterwards, it would never be reached, because nothing would
    // close that window.
    QTimer::singleShot(0, updateDetails, inDetails);
    chart().btUploadClick();
  }
  void UploadFrom(const char* email) {
    Upload([email] {
      updateDetails->edEmail->setText(FromCp936(email));
      updateDetails->btDone->click();
    });
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs.shown) texts.push_back(shown.text);
    return texts;
  }
  static TVeskChart& chart() { return *VeskChart; }

  // The run log in use is closed: a new one opens under another name.
  static bool RunLogClosed() {
    // While a log is in use, OpenLog keeps to it and creates no after.log, so the existence of
    // that file tells that none was open. CloseLog then closes whichever log it was, and the file
    // is removed to keep FolderNames comparisons valid.
    OpenLog("after.log");
    CloseLog();
    bool closed = WorkingDirectory::Exists("after.log");
    unlink("after.log");
    return closed;
  }

  // The folder and the fakes come before the windows, so they are ready when the windows are
  // created and still there when these are deleted.
  WorkingDirectory folder;
  testing::FakeDialogs dialogs;
  testing::FakeClock clock;
  testing::ScriptedProcessor processor;
  Windows windows;
  std::vector<SentMail> sent;
};

TEST_F(UploadTest, OnlyTheResultOfALongTestIsUploaded) {
  chart().SetUploadAllowed(false);
  const auto before = FolderNames();
  // Called without Upload, since no details window opens on this path and no timer is needed to
  // close one.
  chart().btUploadClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{kLongTestOnly});
  EXPECT_EQ(FolderNames(), before) << "no file written";
  EXPECT_FALSE(WorkingDirectory::Exists("veskinternet.log")) << "no run log opened";
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(chart().isVisible());
}

TEST_F(UploadTest, WithoutAStoredDriveItEndsSilently) {
  ShowResult(ResultFixture().WithoutDrive());
  chart().btUploadClick();
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(chart().isVisible());
  // Unlike the refusal of a short test, this path ends after the run log was opened, so the log
  // must be closed here too.
  EXPECT_TRUE(WorkingDirectory::Exists("veskinternet.log"));
  EXPECT_TRUE(RunLogClosed());
}

TEST_F(UploadTest, CancellingTheDetailsSendsNothing) {
  const auto before = FolderNames();
  bool chartHidden = false;
  Upload([&] {
    // Noted while the details window is open, because the chart is visible again when the click
    // returns.
    chartHidden = !chart().isVisible();
    updateDetails->btCancel->click();
  });
  EXPECT_TRUE(chartHidden);
  EXPECT_TRUE(chart().isVisible());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(FolderNames(), before);
  EXPECT_TRUE(RunLogClosed());
}

TEST_F(UploadTest, SenderTextAndWhatIsSent) {
  const struct {
    const char* email;
    const char* sender;
  } cases[] = {
      {" user @ example.org ", "user@example.org"},
      {"    ", kMailbox},
      {"", kMailbox},
      {"a\tb@c.d", "a\tb@c.d"},
      {"Name <a@b.c>", "Name<a@b.c>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.email);
    // Mails and dialogs pile up in the fixture, so both are emptied for the counts below to
    // concern one case.
    sent.clear();
    dialogs.shown.clear();
    const auto before = FolderNames();
    UploadFrom(c.email);
    ASSERT_EQ(sent.size(), 1u);
    const SentMail& mail = sent[0];
    EXPECT_EQ(mail.sender, c.sender);
    EXPECT_EQ(mail.recipient, kMailbox);
    EXPECT_EQ(mail.limits.totalSeconds, 300) << "the whole mail within five minutes";
    EXPECT_EQ(mail.version, GetFileVersionString(kProgramFile));
    EXPECT_EQ(std::filesystem::path(mail.resultFile).extension(), ".vkc");
    EXPECT_EQ(mail.resultFile.find('/'), std::string::npos) << "a bare name in the working folder";
    EXPECT_TRUE(mail.fileThere);
    EXPECT_FALSE(mail.chartVisible);
    EXPECT_TRUE(mail.waitVisible);
    EXPECT_EQ(mail.waitText, std::string("正在发送测试数据到 ") + VESK_WEB_SERVER + "!");
    EXPECT_EQ(Messages(), std::vector<std::string>{kSent});
    EXPECT_FALSE(WorkingDirectory::Exists(mail.resultFile)) << "the saved file is deleted";
    EXPECT_EQ(FolderNames(), before);
    EXPECT_TRUE(chart().isVisible());
    EXPECT_FALSE(formUpload->isVisible());
    EXPECT_TRUE(RunLogClosed());
  }
}

TEST_F(UploadTest, TheMailReachesTheSink) {
  testing::SmtpSink sink;
  MailTo(sink.Host());
  const auto before = FolderNames();
  UploadFrom("user@example.org");
  EXPECT_EQ(Messages(), std::vector<std::string>{kSent});
  auto mails = sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].mailFrom, "<user@example.org>");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"<results@sink.test>"});
  auto parts = testing::MimeParts(mails[0].message);
  // Parts 1 to 3 are the attachments: the saved result, then the two logs.
  ASSERT_EQ(parts.size(), 4u);
  const std::string saved = testing::AttachmentName(parts[1]);
  EXPECT_EQ(std::filesystem::path(saved).extension(), ".vkc");
  EXPECT_EQ(parts[1].body.substr(0, 5), std::string("VESK\x1A", 5));
  EXPECT_EQ(testing::HeaderValue(testing::MessageHeaders(mails[0].message), "Subject"),
            "File: " + saved + " Vesk Version: " + GetFileVersionString(kProgramFile));
  EXPECT_EQ(testing::AttachmentName(parts[2]), "veskinit.log");
  EXPECT_EQ(parts[2].body, "refresh lines\r\n");
  EXPECT_EQ(testing::AttachmentName(parts[3]), "vesktest.log");
  EXPECT_EQ(FolderNames(), before);
}

TEST_F(UploadTest, AFailedMailIsReportedAndTheSecondUploadLogsToItsOwnLog) {
  MailTo("127.0.0.1:" + std::to_string(testing::RefusedLoopbackPort()));
  // The test run's log is still open while its chart window shows the fresh result.
  OpenLog("vesktest.log");
  const auto before = FolderNames();
  // OpenLog was called before, so this upload finds a log in use and writes its failure line there
  // instead of opening its own.
  UploadFrom("user@example.org");
  EXPECT_EQ(Messages(), std::vector<std::string>{kSendFailed});
  EXPECT_FALSE(WorkingDirectory::Exists("veskinternet.log")) << "the upload wrote into the open log";
  EXPECT_NE(WorkingDirectory::Read("vesktest.log").find("异常: sendEmail "), std::string::npos);
  EXPECT_TRUE(RunLogClosed());
  EXPECT_EQ(FolderNames(), before) << "the saved file is deleted after a failure too";

  // No log is in use any more, so this upload opens veskinternet.log and its failure line goes
  // there.
  UploadFrom("user@example.org");
  EXPECT_NE(WorkingDirectory::Read("veskinternet.log").find("异常: sendEmail "), std::string::npos);
  EXPECT_TRUE(RunLogClosed());
  EXPECT_TRUE(chart().isVisible());
}

TEST_F(UploadTest, AFailedSaveSendsNothing) {
  // Every name the details window may take for the saved result is there already.
  std::unique_ptr<I_VeskDevice> drive(NewWin2kStoredDisk(chart().Result(0), nullptr));
  ASSERT_TRUE(drive);
  // Built from the same drive and result as the upload will use, so this is the name it tries
  // first.
  const std::string name = updateDetails->MakeResultFileName(drive.get(), chart().Result(0), true);
  WorkingDirectory::Write(name, "user's own");
  // The plain name and the numbers 2 to 100 make 100 taken names.
  for (int number = 2; number <= 100; ++number) WorkingDirectory::Write(NumberedFileName(name, number), "");
  UploadFrom("user@example.org");
  EXPECT_TRUE(sent.empty());
  // A failed save ends in the same message as a failed mail, although no sender was started.
  EXPECT_EQ(Messages(), std::vector<std::string>{kSendFailed});
  EXPECT_EQ(WorkingDirectory::Read(name), "user's own");
  EXPECT_TRUE(chart().isVisible());
  EXPECT_TRUE(RunLogClosed());
}

}  // namespace
}  // namespace vesk
