/*
 * Shows the program's message boxes and save dialog through Qt behind the I_VeskDialogs interface.
 * Callers reach the active implementation through Dialogs(), and SetDialogs can put another in its
 * place. Texts arrive as CP936 and are converted with FromCp936 on their way into Qt. The dialogs
 * run modally, so each call returns only once the user has answered.
 */
#include "views/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "views/qtext.h"

namespace vesk {
namespace {

// The captions of the framework's message dialogs, by type.
const char* DialogCaption(MsgDlgType type) {
  switch (type) {
    case MsgDlgType::Warning:
      return "警告";
    case MsgDlgType::Error:
      return "错误";
    case MsgDlgType::Information:
      return "信息";
    case MsgDlgType::Confirmation:
      return "确认";
  }
  // Reached only by a value outside the four enumerators. Leaving out a default case lets
  // compilers warn when a new type is not handled.
  return "";
}

QMessageBox::Icon DialogIcon(MsgDlgType type) {
  switch (type) {
    case MsgDlgType::Warning:
      return QMessageBox::Warning;
    case MsgDlgType::Error:
      return QMessageBox::Critical;
    case MsgDlgType::Information:
      return QMessageBox::Information;
    case MsgDlgType::Confirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// Adds its own button instead of a standard one, so the caption does not depend on Qt's
// translations. As default and escape button it answers Enter, Esc and closing the window alike.
void AddOkButton(QMessageBox& box) {
  QPushButton* ok = box.addButton(FromCp936("确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
}

void ShowOkBox(QMessageBox::Icon icon, const char* caption, const char* text) {
  QMessageBox box(icon, FromCp936(caption), FromCp936(text));
  AddOkButton(box);
  box.exec();
}

// "Vesk 用户数据|*.vkc" becomes Qt's "Vesk 用户数据 (*.vkc)".
QString QtFilter(const char* filter) {
  QString text = FromCp936(filter);
  // Only the first bar splits the text, so one description and pattern pair is expected; a filter
  // without a bar is passed on unchanged.
  int bar = text.indexOf('|');
  if (bar < 0) return text;
  return text.left(bar) + " (" + text.mid(bar + 1) + ")";
}

class QtDialogs : public I_VeskDialogs {
 public:
  void SystemMessageBox(const char* text, const char* caption) override {
    ShowOkBox(QMessageBox::NoIcon, caption, text);
  }

  void ShowException(const char* message) override {
    ShowOkBox(QMessageBox::Critical, QApplication::applicationName().toStdString().c_str(), message);
  }

  ModalResult MessageDlg(const char* text, MsgDlgType type, MsgDlgButtons buttons) override {
    QMessageBox box(DialogIcon(type), FromCp936(DialogCaption(type)), FromCp936(text));
    if (buttons == MsgDlgButtons::Ok) {
      AddOkButton(box);
      box.exec();
      return ModalResult::Ok;
    }
    QPushButton* yes = box.addButton(FromCp936("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(FromCp936("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Esc and closing the window count as the escape button, so everything but a click on yes
    // answers No.
    return box.clickedButton() == yes ? ModalResult::Yes : ModalResult::No;
  }

  bool SaveFileName(const SaveDialogRequest& request, std::string& path) override {
    QFileDialog dialog(nullptr, QString(), FromCp936(request.initialDir), QtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(FromCp936(request.defaultExt));
    // Qt's option is phrased the other way round, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.selectFile(FromCp936(request.fileName));
    // On cancel path keeps whatever the caller had in it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // The path is returned in the encoding Qt uses for file names, not in CP936 like the texts, so
    // it can go to the system's file calls.
    path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
  }
};

QtDialogs programDialogs;
I_VeskDialogs* current = &programDialogs;

}  // namespace

I_VeskDialogs& Dialogs() {
  return *current;
}

void SetDialogs(I_VeskDialogs* dialogs) {
  // The pointer is not owned: the object must outlive its use here. Null brings back the built-in
  // dialogs, so current is never null.
  current = dialogs ? dialogs : &programDialogs;
}

}  // namespace vesk
