#include "views/windowcentring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace vesk {
namespace {

// The real frames are checked under a window manager: tests/app/wm/centred-under-wm.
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

// A long text wraps as the box shows, and the box grows after it was first placed.
TEST(WindowCentring, AMessageBoxWhoseTextWrapsIsCentredOnceShown) {
  InstallWindowCentring();
  QMessageBox box(QMessageBox::Question, "?", QString(40, QChar(0x539F)) + QString(" wraps").repeated(40));
  box.show();
  QApplication::processEvents();
  ASSERT_TRUE(box.isVisible());
  const QPoint screenCentre = box.screen()->availableGeometry().center();
  const QPoint boxCentre = box.frameGeometry().center();
  EXPECT_LE(std::abs(boxCentre.x() - screenCentre.x()), 2) << box.frameGeometry().x();
  EXPECT_LE(std::abs(boxCentre.y() - screenCentre.y()), 2) << box.frameGeometry().y();
}

}  // namespace
}  // namespace vesk
