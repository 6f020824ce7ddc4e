#pragma once

#include <deque>
#include <string>
#include <vector>

#include "views/dialogs.h"

namespace vesk::testing {

// Stands in for the program's message boxes and file dialogs while it lives: records what was
// shown and answers from scripted queues (Yes and a cancelled save dialog when they run empty).
class FakeDialogs : public I_VeskDialogs {
 public:
  enum class Kind { System, Exception, Message, Save };
  struct Shown {
    Kind kind;
    std::string text;     // CP936; the proposed file name for a save dialog
    std::string caption;  // the filter for a save dialog
    MsgDlgType type = MsgDlgType::Information;
    MsgDlgButtons buttons = MsgDlgButtons::Ok;
  };

  FakeDialogs() { SetDialogs(this); }
  ~FakeDialogs() override { SetDialogs(nullptr); }

  void SystemMessageBox(const char* text, const char* caption) override {
    shown.push_back({Kind::System, text, caption});
  }
  void ShowException(const char* message) override { shown.push_back({Kind::Exception, message, "Vesk"}); }
  ModalResult MessageDlg(const char* text, MsgDlgType type, MsgDlgButtons buttons) override {
    shown.push_back({Kind::Message, text, "", type, buttons});
    if (buttons == MsgDlgButtons::Ok) return ModalResult::Ok;
    if (answers.empty()) return ModalResult::Yes;
    ModalResult answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool SaveFileName(const SaveDialogRequest& request, std::string& path) override {
    shown.push_back({Kind::Save, request.fileName, request.filter});
    if (savePaths.empty() || savePaths.front().empty()) {
      if (!savePaths.empty()) savePaths.pop_front();
      return false;
    }
    path = savePaths.front();
    savePaths.pop_front();
    return true;
  }

  std::vector<Shown> shown;
  std::deque<ModalResult> answers;
  std::deque<std::string> savePaths;  // an empty entry cancels that dialog
};

}  // namespace vesk::testing
