#pragma once

#include <QApplication>
#include <optional>
#include <string>

namespace vesk {

// The program's application object. Exceptions must not leave a Qt event handler: one that escapes
// ends the message loop, and start-up reports it as it reports one that escapes window creation.
class VeskApplication : public QApplication {
 public:
  VeskApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The message (CP936) of an exception that escaped an event handler, once; nothing when none did.
  std::optional<std::string> TakeEscapedException();

 private:
  void Escaped(std::string message);

  std::optional<std::string> escaped_;
};

// The message shown for an exception that carries none the program can show.
inline constexpr const char* kUnknownExceptionText = "未知异常。";

}  // namespace vesk
