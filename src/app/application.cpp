#include "app/application.h"

#include <exception>
#include <utility>

#include "views/formstyle.h"
#include "views/qttranslations.h"
#include "views/windowcentring.h"

namespace vesk {

VeskApplication::VeskApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // A message box shown while the main window is hidden must not end the program: only the main
  // window's close does.
  setQuitOnLastWindowClosed(false);
  InstallFontFallback();
  InstallQtTranslations();
  InstallWindowCentring();
}

bool VeskApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& exception) {
    Escaped(exception.what());
  } catch (...) {
    Escaped(kUnknownExceptionText);
  }
  return false;
}

void VeskApplication::Escaped(std::string message) {
  if (!escaped_) escaped_ = std::move(message);
  exit(0);
}

std::optional<std::string> VeskApplication::TakeEscapedException() {
  return std::exchange(escaped_, std::nullopt);
}

}  // namespace vesk
