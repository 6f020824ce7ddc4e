/*
 * Runs the details window modally and turns what the user confirmed into a saved result. Execute
 * resets the controls, fills them from the hardware query and waits for a button; the save then
 * reads the controls back through Details, converted to CP936. Upload mode picks a free name by
 * itself and leaves reporting a failure to its caller, while save mode asks for a path and shows
 * its own error box.
 */
#include "views/upddetails.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

#include "drive/vesk_device.h"
#include "report/csvexport.h"
#include "report/resultnames.h"
#include "report/resultsummary.h"
#include "results/collection.h"
#include "views/dialogs.h"
#include "views/formstyle.h"
#include "views/qtext.h"

namespace vesk {

TupdateDetails* updateDetails = nullptr;

namespace {

const char* const kDrivePrefix = "磁盘测试: ";
const char* const kControllerDesignText = "在此输入或从列表中选择 ->";
const char* const kNoControllerItem = "- 选择 -";
const char* const kSystemLines[] = {"主板制造商/型号: <填写>", "", "自动检测系统信息 (芯片组，及其它) -"};
const char* const kControllerClasses[] = {"ATA", "hdc", "SCSI", "ide", "1394"};
const char* const kSaveFailedText = "保存结果出错。";
const char* const kWhyText =
    "您的电子邮件地址没被要求填写，但在极少数情况下，Tolvar 软件可能就您上传的测试结果与您联络。"
    "如果愿意提供您的电子邮件地址，我们将不会用于任何其他目的。如果您想要获取 Tolvar "
    "软件或了解我们的软件更新信息，"
    "请选择填写邮件地址，您的邮寄名单就会出现在我们的网站上。";

// Names tried for an upload: the name itself, then _2 ... _100.
constexpr int kUploadNameChoices = 100;

// The memo's whole text as it holds it: CP936 with CR LF line ends.
std::string MemoText(const QPlainTextEdit* memo) {
  QString text = memo->toPlainText();
  // toPlainText separates lines with a bare LF, so "a\nb" is stored as "a\r\nb".
  text.replace('\n', "\r\n");
  return ToCp936(text);
}

bool NameTaken(const std::string& name) {
  // lstat does not follow links, so even a dangling symbolic link counts as taken. Any lstat error
  // counts as free, and the write that follows then decides.
  struct stat status;
  return lstat(name.c_str(), &status) == 0;
}

}  // namespace

TupdateDetails::TupdateDetails() {
  setupUi(this);
  SetWindowBorder(this, WindowBorder::NoBorderIcons);
  connect(btDone, &QPushButton::clicked, this, &TupdateDetails::btDoneClick);
  connect(btCancel, &QPushButton::clicked, this, &TupdateDetails::btCancelClick);
  connect(btWhy, &QPushButton::clicked, this, &TupdateDetails::btWhyClick);
  // activated comes only from a choice by the user, so the setCurrentIndex in FillFromHardware
  // does not overwrite the controller text.
  connect(cbControl, &QComboBox::activated, this, &TupdateDetails::cbControlChange);
}

void TupdateDetails::btDoneClick() {
  done(kDoneResult);
}

void TupdateDetails::btCancelClick() {
  done(kCancelResult);
}

void TupdateDetails::cbControlChange(int index) {
  // Row 0 is the prompt, not a device; choosing it keeps the text already in the field.
  if (index <= 0) return;
  edControl->clear();
  edControl->setText(cbControl->itemText(index));
}

void TupdateDetails::btWhyClick() {
  Dialogs().MessageDlg(kWhyText, MsgDlgType::Information, MsgDlgButtons::Ok);
}

void TupdateDetails::ResetControls(I_VeskDevice* device) {
  lbDrive->setText(FromCp936(std::string(kDrivePrefix) + device->GetDescription()));
  cbBus->setCurrentIndex(0);
  edProc->clear();
  edControl->setText(FromCp936(kControllerDesignText));
  cbControl->clear();
  cbControl->addItem(FromCp936(kNoControllerItem));
  memSystem->clear();
  memNotes->clear();
}

void TupdateDetails::FillFromHardware() {
  // Without a query, or without a match, the processor field stays empty as ResetControls left it.
  if (std::unique_ptr<I_VeskHardwareQuery> query{newHardwareQuery()}) {
    query->AddClass("Processor");
    if (const char* name = query->First(1)) edProc->setText(FromCp936(name));
  }
  if (std::unique_ptr<I_VeskHardwareQuery> query{newHardwareQuery()}) {
    for (const char* className : kControllerClasses) query->AddClass(className);
    for (const char* name = query->First(1); name; name = query->Next()) cbControl->addItem(FromCp936(name));
  }
  std::unique_ptr<I_VeskHardwareQuery> query{newHardwareQuery()};
  // These lines are written even when there is no query, so the user still has the prompt to fill
  // in.
  for (const char* line : kSystemLines) memSystem->appendPlainText(FromCp936(line));
  if (query) {
    query->AddClass("System");
    for (const char* name = query->First(0); name; name = query->Next())
      memSystem->appendPlainText(FromCp936(name));
  }
  cbControl->setCurrentIndex(0);
}

void TupdateDetails::ShowEmailControls(bool visible) {
  Label6->setVisible(visible);
  edEmail->setVisible(visible);
  btWhy->setVisible(visible);
}

const char* TupdateDetails::Execute(I_VeskDevice* device, I_VeskCollection* result, bool uploadMode) {
  // Cleared before the window opens, so that a cancel is not taken for an earlier call's failure.
  saveFailed_ = false;
  // The reset must come first: the fill only appends to the list and the memo, and would otherwise
  // repeat the previous call's entries.
  ResetControls(device);
  FillFromHardware();
  if (uploadMode) {
    ShowEmailControls(true);
    edEmail->clear();
  }
  const int modalResult = exec();
  if (uploadMode) ShowEmailControls(false);
  if (modalResult != kDoneResult) return nullptr;

  if (uploadMode) {
    // Kept in a member because the returned pointer points into it.
    fileName_ = SaveUnderFreeName(result, MakeResultFileName(device, result, true));
    saveFailed_ = fileName_.empty();
    return saveFailed_ ? nullptr : fileName_.c_str();
  }
  SaveDialogRequest request;
  request.defaultExt = "vkc";
  request.filter = "Vesk 用户数据|*.vkc";
  request.initialDir = ".";
  const std::string proposed = MakeResultFileName(device, result, false);
  // The request holds only a pointer, so proposed has to outlive the SaveFileName call.
  request.fileName = proposed.c_str();
  request.overwritePrompt = true;
  std::string path;
  if (!Dialogs().SaveFileName(request, path)) return nullptr;
  if (!SaveDetails(device, result, path, true)) {
    saveFailed_ = true;
    Dialogs().MessageDlg(kSaveFailedText, MsgDlgType::Error, MsgDlgButtons::Ok);
  }
  return nullptr;
}

std::string TupdateDetails::MakeResultFileName(I_VeskDevice* device, I_VeskCollection* result,
                                               bool withTime) {
  // Declared outside the if because time may point to it until the name is composed.
  struct tm local;
  const struct tm* time = nullptr;
  if (withTime) {
    const time_t seconds = StoredTestTime(result);
    // If the conversion fails, time stays null and the name is composed without one.
    if (localtime_r(&seconds, &local)) time = &local;
  }
  return ComposeResultFileName(device->GetDescription(), time);
}

UserDetails TupdateDetails::Details() const {
  UserDetails details;
  // currentIndex is -1 when nothing is selected; clamping gives 0 instead of 4294967295 after the
  // unsigned conversion.
  details.bus = uint32_t(std::max(0, cbBus->currentIndex()));
  details.processor = ToCp936(edProc->text());
  details.controller = ToCp936(edControl->text());
  details.system = MemoText(memSystem);
  details.notes = MemoText(memNotes);
  return details;
}

bool TupdateDetails::SaveDetails(I_VeskDevice* device, I_VeskCollection* source, const std::string& path,
                                 bool writeCsv) {
  if (!WriteSavedResult(source, path, Details(), MeasureProcessor(), ExistingFile::kReplace)) return false;
  // The saved result is complete without it: a CSV that cannot be written is skipped without a
  // box; WriteCsvExport names it on standard error and in the run log.
  if (writeCsv) WriteCsvExport(device, source, path.c_str());
  return true;
}

std::string TupdateDetails::SaveUnderFreeName(I_VeskCollection* source, const std::string& name) {
  // Details and processor figures are taken once, so a retry under another name neither measures
  // again nor changes what is stored.
  const UserDetails details = Details();
  const ProcessorFigures figures = MeasureProcessor();
  for (int choice = 1; choice <= kUploadNameChoices; ++choice) {
    const std::string candidate = choice == 1 ? name : NumberedFileName(name, choice);
    // This check only skips names known to be taken; kKeep guards against a file that appears
    // between it and the write.
    if (NameTaken(candidate)) continue;
    if (WriteSavedResult(source, candidate, details, figures, ExistingFile::kKeep)) return candidate;
    // Taken meanwhile: the next one.
    if (errno != EEXIST) break;
  }
  // Reached when all 100 names are taken or a write fails for a reason other than an existing
  // file.
  return {};
}

}  // namespace vesk
