#pragma once

#include <QDialog>

#include "ui_frmupload.h"

namespace vesk {

// The wait window shown while a download or an upload runs: a label whose text the caller sets.
class TformUpload : public QDialog, public Ui::TformUpload {
  Q_OBJECT

 public:
  TformUpload();

  // Sets the label, centres it horizontally in the window and makes the window visible.
  void ShowWaitText(const QString& text);

 protected:
  // Neither Escape nor the window manager ends a transfer: the window stays until its caller hides it.
  void reject() override {}
};

extern TformUpload* formUpload;

}  // namespace vesk
