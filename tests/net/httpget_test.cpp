#include "net/httpget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "awaitdone.h"
#include "bench/logcapture.h"
#include "support/httpresponder.h"
#include "support/loopbacklimits.h"
#include "support/workdir.h"

namespace vesk {
namespace {

using testing::HttpReply;
using testing::HttpResponder;
using testing::WorkingDirectory;

// rfind with position 0 can match at the start of the line only, so this is a prefix test.
std::vector<std::string> Exceptions(testing::LogCapture& log) {
  std::vector<std::string> found;
  for (const std::string& line : log.Lines())
    if (line.rfind("异常: ", 0) == 0) found.push_back(line);
  return found;
}

// The names in the working directory, so a temporary file left behind shows.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared with
  // a list.
  std::sort(names.begin(), names.end());
  return names;
}

constexpr size_t kMaxBody = 65536;

// The loopback limits with a small body and two seconds in all, which end every download below
// well within the test's wait.
TransferLimits TestLimits() {
  TransferLimits limits = testing::kLoopbackLimits;
  limits.maxBodyBytes = kMaxBody;
  limits.totalSeconds = 2;
  return limits;
}

bool Download(const std::string& url, const char* localPath) {
  std::unique_ptr<I_VeskHttpGet> download(NewHttpGet(TestLimits()));
  download->Get(url.c_str(), localPath);
  EXPECT_TRUE(testing::AwaitDone(*download, 5000)) << "the limits end the transfer";
  return download->Succeeded() != 0;
}

TEST(HttpGet, AnswersOfTheServer) {
  const std::string atLimit(kMaxBody, 'b');
  const std::string beyond(kMaxBody + 1, 'b');
  const struct {
    const char* name;
    HttpReply reply;
    bool existing;  // a file of the target's name is there before
    bool succeeds;
    const char* exception;  // the start of the run log's exception line, or none
  } cases[] = {
      {"200 with a body", {200, "library bytes\r\n\x1A\xFF"}, false, true, nullptr},
      {"200 empty", {200, ""}, false, true, nullptr},
      {"200 over an existing file", {200, "new"}, true, true, nullptr},
      {"404", {404, "missing"}, false, false, "异常: doGet vesk::NetworkError HTTP status 404"},
      {"404 over an existing file",
       {404, "missing"},
       true,
       false,
       "异常: doGet vesk::NetworkError HTTP status 404"},
      {"302 not followed", {302, ""}, false, false, "异常: doGet vesk::NetworkError HTTP status 302"},
      {"500", {500, "oops"}, false, false, "异常: doGet vesk::NetworkError HTTP status 500"},
      {"body cut short",
       {200, "part of it", HttpReply::Kind::CutShort},
       true,
       false,
       "异常: doGet vesk::NetworkError "},
      // A body beyond the limit fails as any failed request, whatever length the server declares.
      {"declared length at the limit", {200, atLimit}, true, true, nullptr},
      {"chunked body at the limit", {200, atLimit, HttpReply::Kind::Chunked}, true, true, nullptr},
      {"declared length beyond the limit", {200, beyond}, true, false, "异常: doGet vesk::NetworkError "},
      {"chunked body beyond the limit",
       {200, beyond, HttpReply::Kind::Chunked},
       true,
       false,
       "异常: doGet vesk::NetworkError body larger than 65536 bytes"},
      {"chunked body without end",
       {200, "", HttpReply::Kind::Endless},
       true,
       false,
       "异常: doGet vesk::NetworkError body larger than 65536 bytes"},
      // Fast enough for the low-speed limit of 1 byte a second; only the total time ends it.
      {"40 bytes at 2 bytes a second",
       {200, std::string(40, 't'), HttpReply::Kind::Trickle},
       true,
       false,
       "异常: doGet vesk::NetworkError "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDirectory folder;
    testing::LogCapture log;
    HttpResponder server;
    server.Set("/vesk/a.vkl", c.reply);
    if (c.existing) WorkingDirectory::Write("a.vkl", "old contents");

    EXPECT_EQ(Download("http://" + server.Host() + "/vesk/a.vkl", "a.vkl"), c.succeeds);

    EXPECT_EQ(server.Requests(), std::vector<std::string>{"/vesk/a.vkl"});
    if (c.succeeds) {
      EXPECT_EQ(FolderNames(), std::vector<std::string>{"a.vkl"});
      EXPECT_EQ(WorkingDirectory::Read("a.vkl"), c.reply.body);
      EXPECT_TRUE(Exceptions(log).empty());
    } else {
      EXPECT_TRUE(FolderNames().empty()) << "no file of the name and no temporary file is left";
      auto lines = Exceptions(log);
      EXPECT_EQ(lines.size(), 1u);
      for (const std::string& line : lines) EXPECT_EQ(line.rfind(c.exception, 0), 0u) << line;
    }
  }
}

TEST(HttpGet, FailuresBeforeAnyAnswer) {
  WorkingDirectory folder;
  HttpResponder server;
  server.Set("/vesk/a.vkl", {200, "unused"});
  {
    SCOPED_TRACE("a refused port");
    testing::LogCapture log;
    // The older file has to disappear although no server ever answered.
    WorkingDirectory::Write("a.vkl", "old contents");
    EXPECT_FALSE(Download(
        "http://127.0.0.1:" + std::to_string(testing::RefusedLoopbackPort()) + "/vesk/a.vkl", "a.vkl"));
    EXPECT_TRUE(FolderNames().empty());
    auto lines = Exceptions(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("异常: doGet vesk::NetworkError ", 0), 0u) << lines[0];
  }
  {
    SCOPED_TRACE("a folder that does not exist");
    testing::LogCapture log;
    // The local file is opened before the connection is made, so this error is logged under
    // HttpGetStartThread with the path, not under doGet.
    EXPECT_FALSE(Download("http://" + server.Host() + "/vesk/a.vkl", "missing/a.vkl"));
    EXPECT_TRUE(server.Requests().empty()) << "no request is sent";
    auto lines = Exceptions(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("异常: HttpGetStartThread std::system_error missing/a.vkl", 0), 0u) << lines[0];
  }
}

TEST(HttpGet, StalledServerFailsWithinTheLimitsAndKeepsTheOldFileMeanwhile) {
  WorkingDirectory folder;
  testing::LogCapture log;
  HttpResponder server;
  server.Set("/vesk/a.vkl", {200, "", HttpReply::Kind::Stall});
  WorkingDirectory::Write("a.vkl", "old contents");

  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<I_VeskHttpGet> download(NewHttpGet(testing::kLoopbackLimits));
  download->Get(("http://" + server.Host() + "/vesk/a.vkl").c_str(), "a.vkl");
  // The server holds the request without answering: the download is under way.
  ASSERT_TRUE(server.AwaitRequests(1));
  EXPECT_FALSE(download->IsDone());
  EXPECT_EQ(WorkingDirectory::Read("a.vkl"), "old contents") << "the body goes to a temporary file";
  ASSERT_TRUE(testing::AwaitDone(*download, 10000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

  EXPECT_FALSE(download->Succeeded());
  EXPECT_TRUE(FolderNames().empty());
  auto lines = Exceptions(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("异常: doGet vesk::NetworkError ", 0), 0u) << lines[0];
}

TEST(HttpGet, DeletingTheDownloaderWaitsForItsWorker) {
  WorkingDirectory folder;
  HttpResponder server;
  server.Set("/vesk/a.vkl", {200, "", HttpReply::Kind::Stall});
  std::unique_ptr<I_VeskHttpGet> download(NewHttpGet(testing::kLoopbackLimits));
  std::string url = "http://" + server.Host() + "/vesk/a.vkl";
  std::string path = "a.vkl";
  download->Get(url.c_str(), path.c_str());
  // The texts are the downloader's own copies: the caller's may change at once.
  url.assign(url.size(), 'x');
  path.assign(path.size(), 'x');
  // There is no AwaitDone before this: the destructor itself has to wait for the stalled worker.
  // If it returned early, the worker's temporary file could still be in the folder, and the thread
  // would outlive its object.
  download.reset();
  EXPECT_TRUE(FolderNames().empty());
  // The original path arrives although url was overwritten, which shows that the worker did not
  // read the caller's buffer.
  EXPECT_EQ(server.Requests(), std::vector<std::string>{"/vesk/a.vkl"});
}

// A second download begun before the first is done waits for it: each gets its own file.
TEST(HttpGet, AGetWhileTheFirstRunsWaitsForIt) {
  WorkingDirectory folder;
  HttpResponder server;
  server.Set("/vesk/a.vkl", {200, "first"});
  server.Set("/vesk/b.vkl", {200, "second"});
  std::unique_ptr<I_VeskHttpGet> download(NewHttpGet(testing::kLoopbackLimits));
  download->Get(("http://" + server.Host() + "/vesk/a.vkl").c_str(), "a.vkl");
  download->Get(("http://" + server.Host() + "/vesk/b.vkl").c_str(), "b.vkl");
  ASSERT_TRUE(testing::AwaitDone(*download));
  EXPECT_TRUE(download->Succeeded());
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/vesk/a.vkl", "/vesk/b.vkl"}));
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"a.vkl", "b.vkl"}));
  EXPECT_EQ(WorkingDirectory::Read("a.vkl"), "first");
  EXPECT_EQ(WorkingDirectory::Read("b.vkl"), "second");
}

}  // namespace
}  // namespace vesk
