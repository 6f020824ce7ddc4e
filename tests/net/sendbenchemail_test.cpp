#include "net/sendbenchemail.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "awaitdone.h"
#include "bench/logcapture.h"
#include "net/mailaddress.h"
#include "support/loopbacklimits.h"
#include "support/mailparts.h"
#include "support/smtpsink.h"
#include "support/workdir.h"

namespace vesk {
namespace {

using testing::SmtpSink;
using testing::WorkingDirectory;

const char* const kMailbox = "results@sink.test";

// Every byte value, and the lines a mail's DATA must escape.
std::string ResultBytes() {
  std::string bytes = "VESK\x1A\r\n.\r\n..\r\n.";
  for (int i = 0; i < 256; ++i) bytes += char(i);
  return bytes;
}

struct Attachments {
  // The folder member is constructed before this body runs, so the three files land in the new
  // working directory and not in the one the test was started from.
  Attachments() {
    WorkingDirectory::Write("result.vkc", ResultBytes());
    WorkingDirectory::Write("veskinit.log", "刷新\r\n");
    WorkingDirectory::Write("vesktest.log", "测试\r\n");
  }
  WorkingDirectory folder;
};

// Sends one mail and waits for the worker. The server text and the limits go to the constructor,
// the rest to Send; the mail object is destroyed on return.
bool SendMail(const std::string& server, const char* sender, const char* version = "3.0.1.0") {
  std::unique_ptr<I_VeskSendBenchEmail> mail(NewSendBenchEmail(server.c_str(), testing::kLoopbackLimits));
  mail->Send("result.vkc", sender, version, kMailbox);
  EXPECT_TRUE(testing::AwaitDone(*mail));
  return mail->Succeeded() != 0;
}

TEST(SendBenchEmail, TheSinkGetsEnvelopeHeadersBodyAndTheThreeFiles) {
  Attachments files;
  SmtpSink sink;
  ASSERT_TRUE(SendMail(sink.Host(), "user@example.org"));

  auto mails = sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].mailFrom, "<user@example.org>");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"<results@sink.test>"});
  const std::string headers = testing::MessageHeaders(mails[0].message);
  EXPECT_EQ(testing::HeaderValue(headers, "From"), "user@example.org");
  EXPECT_EQ(testing::HeaderValue(headers, "To"), kMailbox);
  EXPECT_EQ(testing::HeaderValue(headers, "Subject"), "File: result.vkc Vesk Version: 3.0.1.0");
  EXPECT_FALSE(testing::HeaderValue(headers, "Date").empty());
  EXPECT_TRUE(testing::HeaderValue(headers, "Cc").empty());
  EXPECT_TRUE(testing::HeaderValue(headers, "Bcc").empty());

  auto parts = testing::MimeParts(mails[0].message);
  // Part 0 is the text and parts 1 to 3 are the files, which is why the loop below reads parts[i +
  // 1].
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].body, "See attachements.\r\n");
  const struct {
    const char* name;
    std::string bytes;
  } attached[] = {{"result.vkc", ResultBytes()}, {"veskinit.log", "刷新\r\n"}, {"vesktest.log", "测试\r\n"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(testing::AttachmentName(parts[i + 1]), attached[i].name);
    EXPECT_EQ(parts[i + 1].body, attached[i].bytes) << attached[i].name;
  }
}

// The sender is free text, so it must not be able to add SMTP commands or headers. A plain address
// in closing "<...>" is taken from it. The third text has no such ending and is not plain as a
// whole, so the mailbox itself becomes the sender.
TEST(SendBenchEmail, SenderBecomesAnEnvelopeAddressOnlyWhenPlain) {
  Attachments files;
  SmtpSink sink;
  const struct {
    const char* sender;
    const char* address;
  } cases[] = {
      {"Name <a@b.c>", "a@b.c"},
      // The display name before "<...>" is dropped, line break and all.
      {"evil@x.org\r\nRCPT TO:<other@x.org>", "other@x.org"},
      {"a@x.org>\r\nBcc: other@x.org", kMailbox},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender);
    // The sink keeps the mails of earlier cases, so the count is compared with the one before and
    // the newest mail is the one examined.
    size_t before = sink.Mails().size();
    ASSERT_TRUE(SendMail(sink.Host(), c.sender));
    auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), before + 1);
    EXPECT_EQ(mails.back().mailFrom, std::string("<") + c.address + ">");
    EXPECT_EQ(mails.back().recipients, std::vector<std::string>{"<results@sink.test>"});
    const std::string headers = testing::MessageHeaders(mails.back().message);
    EXPECT_EQ(testing::HeaderValue(headers, "From"), c.address);
    EXPECT_TRUE(testing::HeaderValue(headers, "Bcc").empty());
  }
}

TEST(SendBenchEmail, PlainMailAddress) {
  // "@b.cde" adds 6 characters, so 248 + 6 = 254 is still accepted and 249 + 6 = 255 is refused.
  const std::string longLocal(250, 'a');
  const struct {
    std::string text;
    std::string address;  // empty: not a plain address
  } cases[] = {
      {"user@example.org", "user@example.org"},
      {"first.last+tag@mail-1.example.org", "first.last+tag@mail-1.example.org"},
      {"o'neil{x}|y~z@b.c", "o'neil{x}|y~z@b.c"},
      {"Name<a@b.c>", "a@b.c"},
      {"Name <a@b.c>", "a@b.c"},
      {"<a@b.c>", "a@b.c"},
      {"", ""},
      {"a<b@c.d", ""},
      {"a@b@c.d", ""},
      {"nobody", ""},
      {"@b.c", ""},
      {"a@", ""},
      {"a@b.c\r\nRCPT TO:<x@y.z>", "x@y.z"},
      {"x@y.z\r\nRCPT TO:x@y.z", ""},
      {"us\ter@example.org", ""},
      {"a b@c.d", ""},
      {"a@b_c.d", ""},
      {"a,b@c.d", ""},
      {"a@b.c>", ""},
      {"<a@b.c", ""},
      {"\xB8\xFC@b.c", ""},
      {longLocal.substr(0, 249) + "@b.cde", ""},
      {longLocal.substr(0, 248) + "@b.cde", longLocal.substr(0, 248) + "@b.cde"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainMailAddress(c.text), c.address) << c.text;
}

TEST(SendBenchEmail, SubjectIsBoundAtACharacterBoundary) {
  Attachments files;
  SmtpSink sink;
  // The single "v" sets the parity. The fixed start has 31 bytes, so the two-byte characters begin
  // at offset 32 and a cut at 511 would split one; 239 of them end at 32 + 478 = 510. Without the
  // "v", 31 + 480 = 511 would fit exactly and the step back would go untested.
  std::string version = "v";
  for (int i = 0; i < 300; ++i) version += "版";
  ASSERT_TRUE(SendMail(sink.Host(), "user@example.org", version.c_str()));
  auto mails = sink.Mails();
  ASSERT_EQ(mails.size(), 1u);
  std::string subject = testing::HeaderValue(testing::MessageHeaders(mails[0].message), "Subject");
  const std::string start = "File: result.vkc Vesk Version: ";
  // 511 bytes would end inside a two-byte character; the cut moves back one byte.
  ASSERT_EQ(subject.size(), 510u);
  EXPECT_EQ(subject, start + version.substr(0, 510 - start.size()));
}

// A second send begun before the first is done waits for it: each mail names its own file.
TEST(SendBenchEmail, ASendWhileTheFirstRunsWaitsForIt) {
  Attachments files;
  WorkingDirectory::Write("second.vkc", "second");
  SmtpSink sink;
  std::unique_ptr<I_VeskSendBenchEmail> mail(
      NewSendBenchEmail(sink.Host().c_str(), testing::kLoopbackLimits));
  mail->Send("result.vkc", "user@example.org", "3.0.1.0", kMailbox);
  mail->Send("second.vkc", "user@example.org", "3.0.1.0", kMailbox);
  ASSERT_TRUE(testing::AwaitDone(*mail));
  EXPECT_TRUE(mail->Succeeded());
  auto mails = sink.Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(testing::HeaderValue(testing::MessageHeaders(mails[0].message), "Subject"),
            "File: result.vkc Vesk Version: 3.0.1.0");
  EXPECT_EQ(testing::HeaderValue(testing::MessageHeaders(mails[1].message), "Subject"),
            "File: second.vkc Vesk Version: 3.0.1.0");
}

TEST(SendBenchEmail, FailuresAreLoggedUnderSendEmail) {
  const SmtpSink sink;
  // Made with false, this sink accepts connections but sends no greeting, so the mail can fail by
  // its time limit alone.
  const SmtpSink silentSink(false);
  const struct {
    const char* name;
    const SmtpSink* server;  // none: a refused port
    bool withTestLog;
    const char* exception;
  } cases[] = {
      {"a missing vesktest.log", &sink, false, "异常: sendEmail std::system_error vesktest.log"},
      {"a server that never greets", &silentSink, true, "异常: sendEmail vesk::NetworkError "},
      {"a refused port", nullptr, true, "异常: sendEmail vesk::NetworkError "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Attachments files;
    // Removed after Attachments has written it, so that this one file is missing while the other
    // two can be read.
    if (!c.withTestLog) unlink("vesktest.log");
    testing::LogCapture log;
    const std::string server =
        c.server ? c.server->Host() : "127.0.0.1:" + std::to_string(testing::RefusedLoopbackPort());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMail(server, "user@example.org"));
    // The bound lies well below AwaitDone's 20 seconds, so a time limit that is not applied shows
    // here even if the worker finishes in the end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    std::vector<std::string> exceptions;
    for (const std::string& line : log.Lines())
      if (line.rfind("异常: ", 0) == 0) exceptions.push_back(line);
    // One failure must give one line; a second would mean that the same error was logged at two
    // levels.
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].rfind(c.exception, 0), 0u) << exceptions[0];
  }
  EXPECT_EQ(sink.Connections(), 0) << "a missing attachment fails before the server is reached";
  EXPECT_TRUE(silentSink.Mails().empty());
}

}  // namespace
}  // namespace vesk
