#pragma once

#include <string>

namespace vesk {

// The framework's message dialog: its type picks icon and caption.
enum class MsgDlgType { Warning, Error, Information, Confirmation };
enum class MsgDlgButtons { Ok, YesNo };
enum class ModalResult { Ok, Yes, No };

// The save dialog's settings. Texts are CP936; filter is "description|pattern".
struct SaveDialogRequest {
  const char* defaultExt = "";
  const char* filter = "";
  const char* initialDir = ".";
  const char* fileName = "";  // proposed name
  bool overwritePrompt = true;
};

// Every message box and file dialog the windows show goes through here, so that tests answer them
// and read what was shown. All texts are CP936.
class I_VeskDialogs {
 public:
  virtual ~I_VeskDialogs() = default;
  // A plain box without owner window, with an OK button and no icon (the start-up refusals).
  virtual void SystemMessageBox(const char* text, const char* caption) = 0;
  // The framework's exception box: the message, captioned with the application title, error icon.
  virtual void ShowException(const char* message) = 0;
  // The framework's message dialog (help context 0); answers the button chosen.
  virtual ModalResult MessageDlg(const char* text, MsgDlgType type, MsgDlgButtons buttons) = 0;
  // False when the user cancels; otherwise path holds the chosen file (file-system bytes).
  virtual bool SaveFileName(const SaveDialogRequest& request, std::string& path) = 0;
};

// The dialogs in use: the program's QMessageBox/QFileDialog ones unless a test set others.
I_VeskDialogs& Dialogs();
// Null restores the program's own.
void SetDialogs(I_VeskDialogs* dialogs);

}  // namespace vesk
