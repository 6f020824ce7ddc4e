#include "app/formlicense.h"

#include <stdexcept>
#include <string>

#include "drive/folderfiles.h"
#include "platform/regularfile.h"
#include "views/formstyle.h"

namespace vesk {

TfrmLicense* frmLicense = nullptr;

namespace {

// Far above the licence itself; bounds what a planted name can make the program read.
constexpr std::size_t kMostLicenseBytes = 1024 * 1024;

}  // namespace

TfrmLicense::TfrmLicense() {
  setupUi(this);
  SetWindowBorder(this, WindowBorder::NoBorderIcons);
}

void TfrmLicense::FormCreate() {
  // The licence is our own plain text (UTF-8), shipped under the name the program has always read.
  std::string text;
  if (!ReadRegularFile(kLicenseFile, kMostLicenseBytes, &text))
    throw std::runtime_error(std::string("无法打开文件 ") + kLicenseFile + ".");
  RichEdit1->setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

}  // namespace vesk
