#include "views/frmupload.h"

#include "vesk_config.h"

namespace vesk {

TformUpload* formUpload = nullptr;

namespace {

constexpr int kLabelTop = 54;

}  // namespace

TformUpload::TformUpload() {
  setupUi(this);
  // A dialog border without border icons: no system menu and no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // The design text is the upload's wait text.
  Label1->setText(Label1->text() + VESK_WEB_SERVER "!");
  Label1->adjustSize();
}

void TformUpload::ShowWaitText(const QString& text) {
  Label1->setText(text);
  Label1->adjustSize();
  Label1->move(width() / 2 - Label1->width() / 2, kLabelTop);
  setVisible(true);
}

}  // namespace vesk
