// The chart window's result upload: the first held result of a long test, saved with the user's
// details into the working directory and mailed with the two run logs to the results mailbox.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "drive/folderfiles.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "stored/storeddisk.h"
#include "vesk_config.h"
#include "views/dialogs.h"
#include "views/frmupload.h"
#include "views/qtext.h"
#include "views/transferwait.h"
#include "views/upddetails.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

const char* const kLongTestOnly = "只有经过“连续测试”才可上传，请更改您的选项并重新测试，然后上传结果。";
const char* const kSendingText = "正在发送测试数据到 ";
const char* const kSent = "测试结果已成功地更新，谢谢您!";
const char* const kSendFailed = "发送结果出错，您的计算机是否已与 Internet 连接?";

// The whole mail, from the connection to the server's last reply, ends within this time.
const TransferLimits kUploadLimits{.totalSeconds = 300};

void Inform(const char* text) {
  Dialogs().MessageDlg(text, MsgDlgType::Information, MsgDlgButtons::Ok);
}

}  // namespace

void TVeskChart::btUploadClick() {
  if (!uploadAllowed) return Inform(kLongTestOnly);
  OpenLog(kInternetRunLog);
  std::unique_ptr<I_VeskDevice> drive(resultCount > 0 ? NewWin2kStoredDisk(results[0].get(), nullptr)
                                                      : nullptr);
  if (!drive) return CloseLog();

  hide();
  const char* saved = updateDetails->Execute(drive.get(), results[0].get(), true);
  drive.reset();
  if (!saved) {
    // Cancelled, or the saved result could not be written: then there is nothing to send.
    if (updateDetails->SaveFailed()) Inform(kSendFailed);
    show();
    return CloseLog();
  }
  const std::string savedName = saved;

  formUpload->ShowWaitText(FromCp936(std::string(kSendingText) + VESK_WEB_SERVER + "!"));
  std::string sender = ToCp936(updateDetails->edEmail->text());
  sender.erase(std::remove(sender.begin(), sender.end(), ' '), sender.end());
  if (sender.empty()) sender = resultsMailbox;
  const std::string version = GetFileVersionString(kProgramFile);
  std::unique_ptr<I_VeskSendBenchEmail> mail = newSendBenchEmail(kUploadLimits);
  mail->Send(savedName.c_str(), sender.c_str(), version.c_str(), resultsMailbox.c_str());
  AwaitTransfer(*mail);
  Inform(mail->Succeeded() ? kSent : kSendFailed);

  mail.reset();
  formUpload->setVisible(false);
  unlink(savedName.c_str());
  show();
  CloseLog();
}

}  // namespace vesk
