// Shows each window of the program twice on a display with a window manager and checks that each
// showing is centred on the screen, frame included. Run by tests/app/wm/centred-under-wm.
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/application.h"
#include "app/formlicense.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "views/frmupload.h"
#include "views/veskchart.h"

// Allocations that Qt, fontconfig, GLib and D-Bus keep for the life of the process (the sanitizer
// build).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libglib\nleak:libdbus\n";
}

namespace {

void Wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits until the window manager has framed the window, then a little longer for it to settle.
void AwaitFrame(QWidget* window) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 3000 && window->windowHandle()->frameMargins().isNull()) Wait(10);
  Wait(300);
}

}  // namespace

int main(int argc, char** argv) {
  vesk::VeskApplication application(argc, argv);
  std::unique_ptr<QWidget> windows[] = {
      std::make_unique<vesk::TVeskMain>(), std::make_unique<vesk::TfrmLicense>(),
      std::make_unique<vesk::TRunTestForm>(), std::make_unique<vesk::TVeskChart>(),
      std::make_unique<vesk::TformUpload>()};
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  int failures = 0;
  for (auto& window : windows) {
    for (int showing = 1; showing <= 2; ++showing) {
      window->show();
      AwaitFrame(window.get());
      // The window's own frame strut is updated lazily; the platform window knows the frame.
      const QRect frame = window->windowHandle()->frameGeometry();
      const QMargins margins = window->windowHandle()->frameMargins();
      const int across = (frame.left() - area.left()) - (area.right() - frame.right());
      const int down = (frame.top() - area.top()) - (area.bottom() - frame.bottom());
      const bool centred = !margins.isNull() && std::abs(across) <= 1 && std::abs(down) <= 1;
      std::printf("%s showing %d: frame %d,%d %dx%d (margins %d %d %d %d): %s\n",
                  window->metaObject()->className(), showing, frame.x(), frame.y(), frame.width(),
                  frame.height(), margins.left(), margins.top(), margins.right(), margins.bottom(),
                  centred ? "centred" : "NOT CENTRED");
      if (!centred) ++failures;
      window->hide();
      Wait(100);
    }
  }
  return failures == 0 ? 0 : 1;
}
