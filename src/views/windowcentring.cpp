#include "views/windowcentring.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace vesk {

namespace {

// How long after a showing the frame of a first window is waited for, and how often it is asked.
constexpr int kFrameChecks = 40;
constexpr int kFrameCheckMs = 25;

class WindowCentring : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* window = qobject_cast<QDialog*>(watched);
      if (window && window->isWindow() && !window->parentWidget()) Centre(window);
    } else if (event->type() == QEvent::Resize) {
      // A message box takes its final size only as it shows, once its text has wrapped.
      auto* box = qobject_cast<QMessageBox*>(watched);
      if (box && box->isVisible() && !box->parentWidget()) Place(box, FrameOf(box));
    }
    return false;
  }

 private:
  QMargins FrameOf(QWidget* window) {
    QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (!frame.isNull()) known_ = frame;
    return frame.isNull() ? known_ : frame;
  }

  void Centre(QWidget* window) {
    const QMargins frame = FrameOf(window);
    Place(window, frame);
    // Qt learns a frame only once the window manager has put it round the window.
    if (frame.isNull()) AwaitFrame(window, kFrameChecks);
  }

  static void Place(QWidget* window, QMargins frame) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QPoint client = CentredClientPosition(screen->availableGeometry(), window->size(), frame);
    window->setGeometry(QRect(client, window->size()));
  }

  void AwaitFrame(QWidget* window, int checksLeft) {
    QPointer<QWidget> guarded(window);
    QTimer::singleShot(kFrameCheckMs, this, [this, guarded, checksLeft] {
      if (!guarded || !guarded->isVisible()) return;
      const QMargins frame = FrameOf(guarded);
      if (!frame.isNull())
        Place(guarded, frame);
      else if (checksLeft > 1)
        AwaitFrame(guarded, checksLeft - 1);
    });
  }

  // The frame of the windows shown so far: the window manager frames them all alike.
  QMargins known_;
};

}  // namespace

QPoint CentredClientPosition(const QRect& area, QSize clientSize, QMargins frame) {
  const int frameWidth = clientSize.width() + frame.left() + frame.right();
  const int frameHeight = clientSize.height() + frame.top() + frame.bottom();
  return {area.x() + (area.width() - frameWidth) / 2 + frame.left(),
          area.y() + (area.height() - frameHeight) / 2 + frame.top()};
}

void InstallWindowCentring() {
  static QPointer<WindowCentring> centring;
  if (centring) return;
  centring = new WindowCentring(qApp);
  qApp->installEventFilter(centring);
}

}  // namespace vesk
