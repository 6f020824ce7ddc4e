#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "views/dialogs.h"

namespace vesk::testing {

// Stands in for the program's message boxes and file dialogs while it lives: records what was
// shown and answers from scripted queues (Yes and a cancelled save dialog when they run empty).
class FakeDialogs : public I_VeskDialogs {
 public:
  enum class Kind { System, Exception, Message, Save, Overwrite };
  struct Shown {
    Kind kind;
    // CP936; the proposed file name for a save dialog; for an overwrite question the file's path
    // (file-system bytes).
    std::string text;
    std::string caption;  // the filter for a save dialog
    MsgDlgType type = MsgDlgType::Information;
    MsgDlgButtons buttons = MsgDlgButtons::Ok;
    // A save dialog's folder and default extension, and whether it asks before replacing a file.
    std::string folder = {};
    std::string defaultExt = {};
    bool overwritePrompt = false;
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
  // Answers as the program's QFileDialog does: each entry of savePaths is what the user typed, a
  // name in the dialog's folder or a whole path; the answer is the whole path, with the default
  // extension where the name has none. Where the request asks before replacing a file, a file
  // already there is named in an overwrite question answered from replaceAnswers; a No leaves
  // the dialog open for the next entry.
  bool SaveFileName(const SaveDialogRequest& request, std::string& path) override {
    shown.push_back({Kind::Save, request.fileName, request.filter, MsgDlgType::Information, MsgDlgButtons::Ok,
                     request.initialDir, request.defaultExt, request.overwritePrompt});
    while (!savePaths.empty() && !savePaths.front().empty()) {
      const std::string chosen = ChosenPath(request, savePaths.front());
      savePaths.pop_front();
      std::error_code ignored;
      if (request.overwritePrompt && std::filesystem::exists(chosen, ignored)) {
        shown.push_back({Kind::Overwrite, chosen, ""});
        const bool replace = replaceAnswers.empty() || replaceAnswers.front();
        if (!replaceAnswers.empty()) replaceAnswers.pop_front();
        if (!replace) continue;
      }
      path = chosen;
      return true;
    }
    if (!savePaths.empty()) savePaths.pop_front();
    return false;
  }

  std::vector<Shown> shown;
  std::deque<ModalResult> answers;
  std::deque<std::string> savePaths;  // what the user typed (file-system bytes); an empty entry cancels
  std::deque<bool> replaceAnswers;    // true replaces the file; true when it runs empty

 private:
  static std::string ChosenPath(const SaveDialogRequest& request, const std::string& typed) {
    std::filesystem::path chosen = typed;
    if (chosen.is_relative())
      chosen = (std::filesystem::absolute(Cp936ToUtf8(request.initialDir)) / chosen).lexically_normal();
    const std::string extension = Cp936ToUtf8(request.defaultExt);
    if (!extension.empty() && chosen.filename().string().find('.') == std::string::npos)
      chosen += "." + extension;
    return chosen.string();
  }
};

}  // namespace vesk::testing
