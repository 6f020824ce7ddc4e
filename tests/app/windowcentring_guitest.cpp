#include "views/windowcentring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <memory>

#include "app/formlicense.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "net/frmupload.h"
#include "support/workdir.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

TEST(WindowCentring, FrameIncludedTheWindowIsCentred) {
  struct Case {
    QRect area;
    QSize client;
    QMargins frame;  // left, top, right, bottom
    QPoint client_at;
  } cases[] = {
      // A title bar of 24 pixels and thin borders on a 1024 x 768 screen.
      {{0, 0, 1024, 768}, {421, 247}, {1, 24, 1, 4}, {301, 270}},
      // A panel of 30 pixels at the top leaves the area below it.
      {{0, 30, 1024, 738}, {421, 247}, {1, 24, 1, 4}, {301, 285}},
      {{0, 0, 1024, 768}, {792, 556}, {0, 0, 0, 0}, {116, 106}},
      // A second screen right of the first.
      {{1024, 0, 800, 600}, {340, 250}, {5, 20, 5, 5}, {1254, 182}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CentredClientPosition(c.area, c.client, c.frame), c.client_at) << c.client.width();
}

// Each window's first showing is centred on the screen, frame included, and so is every later one.
TEST(WindowCentring, EveryWindowIsCentredFromItsFirstShowing) {
  InstallWindowCentring();
  testing::WorkingDirectory directory;
  std::unique_ptr<QWidget> windows[] = {std::make_unique<TVeskMain>(), std::make_unique<TfrmLicense>(),
                                        std::make_unique<TRunTestForm>(), std::make_unique<TVeskChart>(),
                                        std::make_unique<TformUpload>()};
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (auto& window : windows) {
    SCOPED_TRACE(window->metaObject()->className());
    for (int showing = 1; showing <= 2; ++showing) {
      SCOPED_TRACE(showing);
      window->show();
      QApplication::processEvents();
      const QRect frame = window->frameGeometry();
      EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1);
      EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1);
      window->hide();
    }
  }
}

}  // namespace
}  // namespace vesk
