#pragma once

#include <QDialog>

#include "ui_formlicense.h"

namespace vesk {

// The agreement window. It is created at start-up, loads the licence text and is never shown.
class TfrmLicense : public QDialog, public Ui::TfrmLicense {
  Q_OBJECT

 public:
  TfrmLicense();

  // Loads "license.rtf" of the working directory; throws when it cannot be read.
  void FormCreate();
};

extern TfrmLicense* frmLicense;

}  // namespace vesk
