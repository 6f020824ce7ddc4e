#include "app/mainform.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMouseEvent>

#include "app/appimages.h"
#include "vesk_config.h"
#include "views/formstyle.h"
#include "views/qtext.h"
#include "views/webpage.h"

namespace vesk {

TVeskMain* VeskMain = nullptr;

namespace {

const char* const kHelpPage = "/Public/index.php?request=VeskHelp";

}  // namespace

TVeskMain::TVeskMain() {
  LoadAppImages();
  setupUi(this);
  SetWindowBorder(this, WindowBorder::CloseBox);
  lbTolvar->setText(VESK_WEB_SERVER);
  SetTextColour(lbTolvar, kActiveCaption);
  lbTolvar->installEventFilter(this);
  // The user's choice of a line is "activated"; index changes while the list is filled are not.
  connect(cbDevice, &QComboBox::activated, this, &TVeskMain::cbDeviceChange);
  connect(BtnRefresh, &QPushButton::clicked, this, &TVeskMain::BtnRefreshClick);
  connect(BtnRunTest, &QPushButton::clicked, this, &TVeskMain::BtnRunTestClick);
  connect(btUpdates, &QPushButton::clicked, this, &TVeskMain::btUpdatesClick);
  connect(btHelp, &QPushButton::clicked, this, &TVeskMain::btHelpClick);
  connect(btGraph, &QPushButton::clicked, this, &TVeskMain::btGraphClick);
}

void TVeskMain::BtnRefreshClick() {
  RefreshDriveList();
}

void TVeskMain::lbTolvarClick() {
  OpenMakerPage("/");
}

void TVeskMain::btHelpClick() {
  OpenMakerPage(kHelpPage);
}

void TVeskMain::FormClose() {
  QCoreApplication::quit();
}

void TVeskMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

// Escape has no meaning for the main window: only its close box ends the program.
void TVeskMain::reject() {}

bool TVeskMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbTolvar && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    lbTolvarClick();
  return QDialog::eventFilter(watched, event);
}

}  // namespace vesk
