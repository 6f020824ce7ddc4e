// The update check of the main window: the update index of the program's version from the maker's
// web folder, the result libraries it lists that are missing here, and the news of a newer version.
#include <unistd.h>

#include <memory>
#include <string>

#include "app/mainform.h"
#include "drive/folderfiles.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "net/updateindex.h"
#include "platform/clock.h"
#include "views/dialogs.h"
#include "views/frmupload.h"
#include "views/qtext.h"
#include "views/transferwait.h"

namespace vesk {
namespace {

const char* const kCheckingText = "正在检查新的基准数据和 Vesk 更新。";
const char* const kDownloadingText = "下载文件: ";
const char* const kLibrariesFound = "%d 发现有新的基准数据库文件。您是否现在就要更新?";
const char* const kLibrariesFetched = "更新基准数据库文件下载成功。";
const char* const kNoLibraries = "没有新的基准数据库文件可用。";
const char* const kNewerVersionBefore = "发现有 Vesk 新版本，请去 ";
const char* const kNewerVersionAfter = " 下载!";
const char* const kUpdateFailed = "在更新期间出错。";

// Every download keeps the wait window up at least this long, also when it fails at once.
constexpr uint32_t kMinimumWaitMs = 2000;
// The index is a few lines of text; a library takes the downloads' own limits.
const TransferLimits kIndexLimits{.maxBodyBytes = int64_t(1) << 20, .totalSeconds = 60};

ModalResult Inform(const std::string& text, MsgDlgButtons buttons = MsgDlgButtons::Ok) {
  return Dialogs().MessageDlg(text.c_str(), MsgDlgType::Information, buttons);
}

}  // namespace

bool TVeskMain::DownloadFile(const char* name, const char* waitText, const TransferLimits& limits) {
  std::unique_ptr<I_VeskHttpGet> download = newHttpGet(limits);
  const uint32_t start = TheClock().TickMs();
  const std::string url = WebFolderUrl(webServer, name);
  formUpload->ShowWaitText(
      FromCp936(waitText ? std::string(waitText) : kDownloadingText + std::string(name)));
  download->Get(url.c_str(), name);
  AwaitTransfer(*download);
  const bool ok = download->Succeeded() != 0;
  download.reset();
  while (uint32_t(TheClock().TickMs() - start) < kMinimumWaitMs) SleepAndProcessEvents();
  formUpload->setVisible(false);
  return ok;
}

void TVeskMain::btUpdatesClick() {
  hide();
  OpenLog(kInternetRunLog);
  const std::string version = GetFileVersionString(kProgramFile);
  std::string indexName;
  // A version whose index name would not fit is refused: the check then fails as a failed index.
  const bool named = UpdateIndexName(version, &indexName);
  bool ok = named && DownloadFile(indexName.c_str(), kCheckingText, kIndexLimits);
  UpdateIndex index;
  ok = ok && index.Open(indexName.c_str());

  std::string newest;
  int missing = 0;
  std::string library;
  if (ok) {
    newest = index.ReadNewestVersion();
    while (index.NextLibrary(&library))
      if (!LibraryPresent(library)) ++missing;
  }
  if (missing > 0) {
    char question[128];
    std::snprintf(question, sizeof question, kLibrariesFound, missing);
    if (Inform(question, MsgDlgButtons::YesNo) == ModalResult::Yes) {
      newest = index.ReadNewestVersion();
      // Every missing library is tried, also after a failed one; a name listed twice is fetched
      // once when its first download succeeded.
      while (index.NextLibrary(&library))
        if (!LibraryPresent(library) && !DownloadFile(library.c_str(), nullptr)) ok = false;
      if (ok) Inform(kLibrariesFetched);
    }
  } else {
    Inform(kNoLibraries);
  }
  // Textual, byte by byte: "2.10" sorts before "2.9", and an empty text is never newer.
  if (newest.compare(version) > 0) Inform(kNewerVersionBefore + webServer + kNewerVersionAfter);
  if (!ok) Inform(kUpdateFailed);

  index.Close();
  if (named) unlink(indexName.c_str());
  CloseLog();
  show();
}

}  // namespace vesk
