/*
 * Drives the program's message boxes and its save dialog through real Qt widgets, with no user
 * present. Each dialog call blocks in its own modal event loop, so a zero-delay timer is queued
 * before the call; the loop runs it, and its callback finds the active modal widget, notes what it
 * shows and closes it. Only then does the blocked call return, and the test compares its answer
 * and the notes with the expected values. Expected Chinese texts are CP936 bytes and go through
 * FromCp936 before they are compared with Qt strings.
 */
#include "views/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "views/qtext.h"

namespace vesk {
namespace {

struct SeenBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption;
  QString text;
  QStringList buttons;
};

// Reads the box the program shows next and presses the button with the given text.
SeenBox AnswerNextBox(const QString& press, const std::function<void()>& show) {
  SeenBox seen;
  // Must be queued before show(), which returns only once the box is closed. Capturing locals by
  // reference works because the callback runs inside show(), while this frame is still alive.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = {box->icon(), box->windowTitle(), box->text(), {}};
    QAbstractButton* pressed = nullptr;
    // The click waits until the loop is over, so that seen.buttons holds the text of each button
    // before the box closes.
    for (QAbstractButton* button : box->buttons()) {
      seen.buttons << button->text();
      if (button->text() == press) pressed = button;
    }
    ASSERT_NE(pressed, nullptr);
    pressed->click();
  });
  show();
  return seen;
}

TEST(ProgramDialogs, MessageDialogsShowTheirTypeButtonsAndText) {
  // ShowException is given a text but no caption; its box is expected to carry this name.
  QApplication::setApplicationName("Vesk");
  struct Case {
    MsgDlgType type;
    MsgDlgButtons buttons;
    const char* press;
    QMessageBox::Icon icon;
    const char* caption;
    ModalResult answer;
  } cases[] = {
      {MsgDlgType::Warning, MsgDlgButtons::Ok, "确定", QMessageBox::Warning, "警告", ModalResult::Ok},
      {MsgDlgType::Error, MsgDlgButtons::Ok, "确定", QMessageBox::Critical, "错误", ModalResult::Ok},
      {MsgDlgType::Information, MsgDlgButtons::Ok, "确定", QMessageBox::Information, "信息", ModalResult::Ok},
      {MsgDlgType::Confirmation, MsgDlgButtons::YesNo, "是(&Y)", QMessageBox::Question, "确认",
       ModalResult::Yes},
      {MsgDlgType::Warning, MsgDlgButtons::YesNo, "否(&N)", QMessageBox::Warning, "警告", ModalResult::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ModalResult answer{};
    // The lambda sets answer when MessageDlg returns, which is before AnswerNextBox returns, so
    // both results are ready for the checks below.
    SeenBox seen = AnswerNextBox(FromCp936(c.press),
                                 [&] { answer = Dialogs().MessageDlg("驱动器已更改。", c.type, c.buttons); });
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.caption, FromCp936(c.caption));
    EXPECT_EQ(seen.text, FromCp936("驱动器已更改。"));
    EXPECT_EQ(seen.buttons.size(), c.buttons == MsgDlgButtons::Ok ? 1 : 2);
    EXPECT_EQ(answer, c.answer);
  }

  // The arguments are text first, then caption. Unlike the typed dialogs above, this box carries
  // no icon.
  SeenBox refusal = AnswerNextBox(FromCp936("确定"), [] { Dialogs().SystemMessageBox("屏幕太小", "Vesk"); });
  EXPECT_EQ(refusal.icon, QMessageBox::NoIcon);
  EXPECT_EQ(refusal.caption, "Vesk");
  EXPECT_EQ(refusal.text, FromCp936("屏幕太小"));

  SeenBox exception =
      AnswerNextBox(FromCp936("确定"), [] { Dialogs().ShowException("无法打开文件 license.rtf."); });
  EXPECT_EQ(exception.icon, QMessageBox::Critical);
  EXPECT_EQ(exception.caption, "Vesk");
  EXPECT_EQ(exception.buttons, QStringList{FromCp936("确定")});
}

TEST(ProgramDialogs, SaveDialogProposesTheNameAndAnswersTheChosenFile) {
  struct Case {
    bool accept;
    bool answered;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    QStringList filters;
    QString suffix;
    bool confirmsOverwrite = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      suffix = dialog->defaultSuffix();
      // Qt states this option in the negative: overwriting is confirmed when DontConfirmOverwrite
      // is not set.
      confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      if (c.accept) {
        dialog->selectFile(QDir::temp().filePath(QString::fromUtf8("\xE7\xBB\x93\xE6\x9E\x9C.vkc")));
        // QFileDialog::accept is protected, so it is called by name through the meta-object;
        // reject in the other branch is public.
        QMetaObject::invokeMethod(dialog, "accept");
      } else {
        dialog->reject();
      }
    });
    SaveDialogRequest request;
    request.defaultExt = "vkc";
    request.filter = "Vesk 用户数据|*.vkc";
    request.fileName = "结果";
    std::string path;
    EXPECT_EQ(Dialogs().SaveFileName(request, path), c.answered);
    // A "name|mask" pair in the request turns into Qt's "name (mask)" form.
    EXPECT_EQ(filters, QStringList{FromCp936("Vesk 用户数据 (*.vkc)")});
    EXPECT_EQ(suffix, "vkc");
    EXPECT_TRUE(confirmsOverwrite);
    // The path is the file system's bytes (UTF-8), not CP936.
    if (c.answered) {
      EXPECT_EQ(path, QDir::temp().path().toStdString() + "/\xE7\xBB\x93\xE6\x9E\x9C.vkc");
    }
  }
}

}  // namespace
}  // namespace vesk
