#include "app/drivelist.h"

#include <memory>
#include <string>

#include "app/mainform.h"
#include "drive/drivedescription.h"
#include "drive/folderfiles.h"
#include "drive/hardwarequery.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "drive/win2kdisk.h"
#include "views/qtext.h"

namespace vesk {
namespace {

// The device classes whose installed devices every refresh dumps into the run log, in this order;
// "hdc" is the class of disk controllers.
const char* const kHardwareClasses[] = {"Processor", "ide", "hdc", "usb", "1394", "SCSI", "ATA", "System"};
// ACPI devices are asked for in every class but the last.
constexpr int kClassesWithAcpi = 7;

constexpr uint32_t kListIoBufferBytes = 65536;
constexpr uint32_t kProbeIoBufferBytes = 32768;

}  // namespace

std::string DriveListText(I_VeskDevice* drive) {
  char text[kDriveDescriptionBufferSize] = {};
  FormatDriveDescription(drive, text);
  DriveIdentity identity;
  if (!OpenedDriveIdentity(drive, &identity)) return text;
  return std::string(text) + " — " + identity.devicePath;
}

void TVeskMain::FormCreate() {
  std::string caption = ToCp936(windowTitle()) + " RW 版本 " + GetFileVersionString(kProgramFile);
  setWindowTitle(FromCp936(caption));
  RefreshDriveList();
}

void TVeskMain::RefreshDriveList() {
  while (cbDevice->count() > 0) cbDevice->removeItem(0);
  // A run log still open (a test run that failed) takes the lines and is closed below.
  OpenLog(firstRefresh ? kInitRunLog : kRefreshRunLog);
  firstRefresh = false;
  // Captions and device names are text, never formats: they may hold a '%'.
  LogPrint("%s", ToCp936(windowTitle()).c_str());
  int classIndex = 0;
  for (const char* className : kHardwareClasses) {
    std::unique_ptr<I_VeskHardwareQuery> query = newHardwareQuery();
    query->AddClass(className);
    LogPrint("%s", className);
    for (const char* name = query->First(classIndex < kClassesWithAcpi); name; name = query->Next())
      LogPrint("%s", name);
    ++classIndex;
  }
  // Drives that do not open are skipped: lines stay dense, driveNumber maps them to drive numbers.
  for (uint32_t number = 0; number < kDriveNumbersProbed; ++number) {
    std::unique_ptr<I_VeskDevice> drive = NewWin2kDisk(number, nullptr, kListIoBufferBytes);
    if (!drive) continue;
    std::string text = DriveListText(drive.get());
    int line = cbDevice->count();
    cbDevice->addItem(FromCp936(text));
    driveNumber[line] = int32_t(number);
    DriveIdentity identity;
    OpenedDriveIdentity(drive.get(), &identity);
    listedDrive[line] = {text, identity.deviceNumber, identity.diskseq};
  }
  if (cbDevice->count() > 0) cbDevice->setCurrentIndex(0);
  cbDeviceChange();
  // Both are hidden only in the layout; from the first refresh on they are always shown.
  rbFull->setVisible(true);
  cbWrite->setVisible(true);
  CloseLog();
}

void TVeskMain::cbDeviceChange() {
  cbWrite->setEnabled(false);
  cbWrite->setChecked(false);
  int line = cbDevice->currentIndex();
  if (line < 0 || line >= cbDevice->count()) return;
  // The probe applies the write-safety rule only: it opens nothing for writing and holds nothing.
  std::unique_ptr<I_VeskDevice> drive =
      NewWin2kDisk(uint32_t(driveNumber[line]), nullptr, kProbeIoBufferBytes);
  if (!drive) return;
  if (drive->EnableWrite(1, drive->GetBytesPerSector(), 0)) cbWrite->setEnabled(true);
}

}  // namespace vesk
