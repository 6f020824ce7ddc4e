#include "app/formlicense.h"

#include <QFile>
#include <stdexcept>
#include <string>

#include "views/formstyle.h"

namespace vesk {

TfrmLicense* frmLicense = nullptr;

namespace {

const char* const kLicenseFile = "license.rtf";

}  // namespace

TfrmLicense::TfrmLicense() {
  setupUi(this);
  SetWindowBorder(this, WindowBorder::NoBorderIcons);
}

void TfrmLicense::FormCreate() {
  // The licence is our own plain text (UTF-8), shipped under the name the program has always read.
  QFile file(kLicenseFile);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(std::string("无法打开文件 ") + kLicenseFile + ".");
  RichEdit1->setPlainText(QString::fromUtf8(file.readAll()));
}

}  // namespace vesk
