/*
 * Runs the program's real message boxes and save dialog and answers them as a user would. These
 * calls block in a modal loop, so each test sets a timer first; its callback runs inside that
 * loop, finds the active modal widget, copies what it shows and presses a button. The checks
 * follow once the call has returned. The last test plays the same scripted user against the real
 * save dialog and the tests' fake, and holds both to one table of answers.
 */
#include "views/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "support/fakedialogs.h"
#include "support/workdir.h"
#include "views/qtext.h"

namespace vesk {
namespace {

// Copied out while the box is open, so that the checks can run after the call that showed it has
// returned.
struct SeenBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString caption;
  QString text;
  QStringList buttons;
};

// Reads the box the program shows next and presses the button with the given text.
SeenBox AnswerNextBox(const QString& press, const std::function<void()>& show) {
  SeenBox seen;
  // The zero timeout fires only when an event loop runs, which is the box's own loop inside
  // show(). The references stay valid because show() does not return before the box is answered.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = {box->icon(), box->windowTitle(), box->text(), {}};
    QAbstractButton* pressed = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      seen.buttons << button->text();
      // The whole label has to match, mnemonic included: "是(&Y)" finds the Yes button, "是" alone
      // would find none.
      if (button->text() == press) pressed = button;
    }
    ASSERT_NE(pressed, nullptr);
    pressed->click();
  });
  show();
  return seen;
}

TEST(ProgramDialogs, MessageDialogsShowTheirTypeButtonsAndText) {
  // ShowException is given no caption; the one expected of it below is this name.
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
    SeenBox seen = AnswerNextBox(FromCp936(c.press),
                                 [&] { answer = Dialogs().MessageDlg("驱动器已更改。", c.type, c.buttons); });
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.caption, FromCp936(c.caption));
    EXPECT_EQ(seen.text, FromCp936("驱动器已更改。"));
    EXPECT_EQ(seen.buttons.size(), c.buttons == MsgDlgButtons::Ok ? 1 : 2);
    EXPECT_EQ(answer, c.answer);
  }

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
      // The option is a negative one: unset means that the dialog asks. The request below leaves
      // overwritePrompt at its default.
      confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      if (c.accept) {
        // Byte escapes keep this name in UTF-8, whereas the plain Chinese literals of this file
        // are taken as CP936.
        dialog->selectFile(QDir::temp().filePath(QString::fromUtf8("\xE7\xBB\x93\xE6\x9E\x9C.vkc")));
        // QFileDialog's accept is protected, so it is invoked by name; reject is public.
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
    // The request's "name|mask" form has become Qt's "name (mask)" form.
    EXPECT_EQ(filters, QStringList{FromCp936("Vesk 用户数据 (*.vkc)")});
    EXPECT_EQ(suffix, "vkc");
    EXPECT_TRUE(confirmsOverwrite);
    // The path is the file system's bytes (UTF-8), not CP936.
    if (c.answered) {
      EXPECT_EQ(path, QDir::temp().path().toStdString() + "/\xE7\xBB\x93\xE6\x9E\x9C.vkc");
    }
  }
}

// Sorted, because a button box orders its buttons by platform style. Expected lists must be in
// code point order too: 保存 (U+4FDD) before 取消 (U+53D6), 否 (U+5426) before 是 (U+662F).
QStringList ButtonTexts(const QList<QAbstractButton*>& buttons) {
  QStringList texts;
  for (const QAbstractButton* button : buttons) texts << button->text();
  texts.sort();
  return texts;
}

// Qt's own texts in the save dialog and its question whether to replace a file are Chinese, as the
// program's windows are, whatever the system locale.
TEST(ProgramDialogs, TheSaveDialogAndItsQuestionSpeakChinese) {
  testing::WorkingDirectory folder;
  // The proposed name "old" with the default extension meets this file, which brings up the
  // question.
  testing::WorkingDirectory::Write("old.vkc", "user's own");
  QString title, nameLabel, question;
  QStringList dialogButtons, questionButtons;
  bool asked = false;
  QTimer hand;
  // Each tick handles whichever modal widget is on top. The first reads the dialog and confirms
  // it, a later one reads the question and answers No, and the next finds the dialog open again
  // and cancels it.
  QObject::connect(&hand, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      asked = true;
      question = box->text();
      questionButtons = ButtonTexts(box->buttons());
      box->button(QMessageBox::No)->click();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    if (asked) {
      dialog->reject();
      return;
    }
    // A title already read means that the accept is on its way; a second one must not be queued.
    if (!title.isEmpty()) return;
    title = dialog->windowTitle();
    // These object names belong to Qt's own widget dialog; a native system dialog has no such
    // children to find.
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    auto* label = dialog->findChild<QLabel*>("fileNameLabel");
    ASSERT_TRUE(buttons && label);
    dialogButtons = ButtonTexts(buttons->buttons());
    nameLabel = label->text();
    // Queued, so that this callback returns before accept opens the question. The timer can then
    // tick in the question's own loop and answer it.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  hand.start(10);
  SaveDialogRequest request;
  request.defaultExt = "vkc";
  request.filter = "Vesk 用户数据|*.vkc";
  request.fileName = "old";
  std::string path;
  EXPECT_FALSE(Dialogs().SaveFileName(request, path));
  EXPECT_EQ(title, FromCp936("另存为"));
  EXPECT_EQ(nameLabel, FromCp936("文件名称(&N)："));
  EXPECT_EQ(dialogButtons, (QStringList{FromCp936("保存(&S)"), FromCp936("取消")}));
  EXPECT_EQ(question, FromCp936("old.vkc 已存在。\n您想要替换它吗？"));
  EXPECT_EQ(questionButtons, (QStringList{FromCp936("否(&N)"), FromCp936("是(&Y)")}));
}

// A user at a save dialog: types each entry in turn and confirms it (an empty entry cancels the
// dialog), and answers each question whether to replace a file from replaces.
struct SaveUser {
  std::deque<std::string> typed;
  // When no answers are left, the real dialog's user says Yes.
  std::deque<bool> replaces = {};
};

// The path counts only when answered is true.
struct SaveAnswer {
  bool answered = false;
  std::string path;
  int questions = 0;  // how often the dialog asked before replacing a file
};

// Takes the user by value because the callback uses up both queues. With typed "old.vkc", "new"
// and replaces false, it confirms old.vkc, answers No, types new on a later tick, and returns
// new.vkc with one question.
SaveAnswer ProgramSaveDialog(const SaveDialogRequest& request, SaveUser user) {
  SaveAnswer answer;
  bool confirming = false;  // an entry was confirmed and the dialog is still busy with it
  QTimer hand;
  QObject::connect(&hand, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* question = qobject_cast<QMessageBox*>(modal)) {
      ++answer.questions;
      const bool replace = user.replaces.empty() || user.replaces.front();
      if (!user.replaces.empty()) user.replaces.pop_front();
      // A No leaves the dialog open for the next entry.
      confirming = replace;
      question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || confirming) return;
    // Running out of entries cancels as well, so a refused last name cannot leave the dialog open.
    if (user.typed.empty() || user.typed.front().empty()) {
      dialog->reject();
      return;
    }
    // Typed into the name field (selectFile leaves a field with the focus as it is), which drops
    // the file picked in the list before, as typing does where the field has the focus.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* files = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_TRUE(name && files);
    files->clearSelection();
    name->setText(QFile::decodeName(user.typed.front().c_str()));
    user.typed.pop_front();
    // Set before the queued accept runs: ticks in between must neither type the next entry nor
    // cancel.
    confirming = true;
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  hand.start(10);
  answer.answered = Dialogs().SaveFileName(request, answer.path);
  return answer;
}

// Needs no timer: the fake gets both queues up front, and the questions are counted from its
// record of what it showed.
SaveAnswer FakeSaveDialog(const SaveDialogRequest& request, const SaveUser& user) {
  testing::FakeDialogs fake;
  fake.savePaths = user.typed;
  fake.replaceAnswers = user.replaces;
  SaveAnswer answer;
  answer.answered = fake.SaveFileName(request, answer.path);
  for (const testing::FakeDialogs::Shown& shown : fake.shown)
    answer.questions += shown.kind == testing::FakeDialogs::Kind::Overwrite;
  return answer;
}

// The program's save dialog answers the whole path of what the user typed, with the default
// extension where the name has none, and asks before replacing a file where the request says so;
// the tests' fake answers the same.
TEST(ProgramDialogs, TheFakeSaveDialogAnswersAsTheProgramsDialog) {
  testing::WorkingDirectory folder;
  const std::string here = folder.Path() + "/";
  std::filesystem::create_directory("sub");
  testing::WorkingDirectory::Write("old.vkc", "user's own");
  // A relative name is resolved against initialDir, a whole path is not: with initialDir "sub",
  // "saved" gives sub/saved.vkc, but the working folder's path plus "saved" gives saved.vkc beside
  // sub.
  struct Case {
    const char* what;
    const char* initialDir;
    const char* defaultExt;
    bool overwritePrompt;
    SaveUser user;
    const char* path;  // in the working folder; null: the dialog was cancelled
    int questions;
  } cases[] = {
      {"a name", ".", "vkc", true, {{"saved"}}, "saved.vkc", 0},
      {"a name with an extension", ".", "vkc", true, {{"saved.txt"}}, "saved.txt", 0},
      {"a name in a subfolder", ".", "vkc", true, {{"sub/saved"}}, "sub/saved.vkc", 0},
      {"a whole path", "sub", "vkc", true, {{here + "saved"}}, "saved.vkc", 0},
      {"the dialog's own folder", "sub", "vkc", true, {{"saved"}}, "sub/saved.vkc", 0},
      {"no default extension", ".", "", true, {{"saved"}}, "saved", 0},
      {"an existing file replaced", ".", "vkc", true, {{"old"}, {true}}, "old.vkc", 1},
      {"a file kept, then another name", ".", "vkc", true, {{"old.vkc", "new"}, {false}}, "new.vkc", 1},
      {"a file kept, then cancelled", ".", "vkc", true, {{"old.vkc", ""}, {false}}, nullptr, 1},
      {"replaced without a question", ".", "vkc", false, {{"old.vkc"}}, "old.vkc", 0},
      {"cancelled", ".", "vkc", true, {{""}}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveDialogRequest request;
    request.defaultExt = c.defaultExt;
    request.filter = "Vesk 用户数据|*.vkc";
    request.initialDir = c.initialDir;
    // Each case types its own name or cancels, so this proposal must never appear in an answer.
    request.fileName = "结果";
    request.overwritePrompt = c.overwritePrompt;
    // Both runs get the same request and their own copy of the user, so the first does not use up
    // the second's entries.
    const SaveAnswer program = ProgramSaveDialog(request, c.user);
    const SaveAnswer fake = FakeSaveDialog(request, c.user);
    EXPECT_EQ(program.answered, c.path != nullptr);
    EXPECT_EQ(fake.answered, c.path != nullptr);
    if (c.path) {
      EXPECT_EQ(program.path, here + c.path);
      EXPECT_EQ(fake.path, here + c.path);
    }
    // Counting the questions tells a silent replacement from a confirmed one: both answer old.vkc,
    // with 0 and 1 questions.
    EXPECT_EQ(program.questions, c.questions);
    EXPECT_EQ(fake.questions, c.questions);
  }
  EXPECT_EQ(testing::WorkingDirectory::Read("old.vkc"), "user's own") << "a dialog only answers a path";
}

}  // namespace
}  // namespace vesk
