/*
 * Builds TformUpload windows directly and checks the fixed layout they start with, and then how
 * ShowWaitText puts up a new text and keeps the window on screen. Expected texts pass through
 * Shown first, because the label holds Unicode.
 */
#include "views/frmupload.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/codec.h"
#include "vesk_config.h"

namespace vesk {
namespace {

// The wait texts of its callers are CP936.
QString Shown(const char* text) {
  return QString::fromStdString(Cp936ToUtf8(text));
}

TEST(WaitWindow, LayoutAndDesignText) {
  TformUpload window;
  EXPECT_EQ(window.size(), QSize(335, 135));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(window.windowTitle(), "Vesk");
  EXPECT_EQ(window.Label1->text(),
            QString::fromUtf8("\xE6\xAD\xA3\xE5\x9C\xA8\xE5\x8F\x91\xE9\x80\x81\xE6\xB5\x8B"
                              "\xE8\xAF\x95\xE6\x95\xB0\xE6\x8D\xAE\xE5\x88\xB0 ") +
                VESK_WEB_SERVER "!");
  EXPECT_EQ(window.Label1->y(), 54);
  EXPECT_EQ(window.btCancel->geometry(), QRect(136, 92, 75, 25));
  // isVisibleTo asks whether the button would appear once the window is shown; isVisible would be
  // false for every child of a hidden window.
  EXPECT_FALSE(window.btCancel->isVisibleTo(&window));
  EXPECT_FALSE(window.isVisible());
}

TEST(WaitWindow, ShowsItsTextCentredAndStaysAgainstEscapeAndClose) {
  TformUpload window;
  for (const char* text : {"下载文件: vesk.idx", "正在检查新的基准数据和 Vesk 更新。"}) {
    window.ShowWaitText(Shown(text));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Label1->text(), Shown(text));
    // Both halves are integer divisions: a label 101 wide belongs at 167 - 50 = 117.
    EXPECT_EQ(window.Label1->x(), 335 / 2 - window.Label1->width() / 2);
    EXPECT_EQ(window.Label1->y(), 54);
  }
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &escape);
  window.close();
  EXPECT_TRUE(window.isVisible()) << "only its caller hides it";
  window.hide();
}

}  // namespace
}  // namespace vesk
