#include "app/mainform.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include "vesk_config.h"
#include "views/qtext.h"

namespace vesk {
namespace {

TEST(MainWindow, LayoutOfTheForm) {
  TVeskMain window;
  EXPECT_EQ(window.size(), QSize(421, 247));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  struct Control {
    QWidget* widget;
    QRect geometry;
    const char* text;  // null: not a button
  } controls[] = {
      {window.Image1, {20, -8, 241, 77}, nullptr},
      {window.lbTolvar, {286, 28, 115, 40}, nullptr},
      {window.cbDevice, {24, 99, 373, 21}, nullptr},
      {window.BtnRefresh, {151, 78, 61, 17}, "刷新(&E)"},
      {window.rbQuick, {26, 126, 143, 17}, "快速测试(8MB 区域)(&Q)"},
      {window.rbLong, {26, 142, 143, 17}, "连续测试(32MB 区域)(&L)"},
      {window.rbFull, {26, 158, 211, 17}, "完全测试(变量区域，请查看文档)(&F)"},
      {window.cbWrite, {268, 142, 117, 17}, "启用写入测试(&E)"},
      {window.BtnRunTest, {28, 180, 75, 25}, "开始测试(&R)"},
      {window.btGraph, {126, 180, 75, 25}, "图表数据(&G)"},
      {window.btUpdates, {220, 180, 89, 25}, "检查更新(&C)"},
      {window.btHelp, {324, 180, 75, 25}, "联机帮助(&O)"},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.widget->objectName().toStdString());
    EXPECT_EQ(control.widget->geometry(), control.geometry);
    if (control.text) {
      EXPECT_EQ(static_cast<QAbstractButton*>(control.widget)->text(), FromCp936(control.text));
    }
  }
  EXPECT_EQ(window.Label1->text(), FromCp936("选择存储设备"));
  EXPECT_EQ(window.lbTolvar->text(), VESK_WEB_SERVER);
  EXPECT_FALSE(window.Image1->pixmap().isNull());
  EXPECT_TRUE(window.rbQuick->isChecked());
  EXPECT_FALSE(window.rbFull->isVisibleTo(&window));
  EXPECT_FALSE(window.cbWrite->isVisibleTo(&window));
  EXPECT_FALSE(window.cbWrite->isEnabled());

  std::vector<QWidget*> order{window.cbDevice,   window.BtnRefresh, window.rbQuick,   window.rbLong,
                              window.BtnRunTest, window.btGraph,    window.btUpdates, window.btHelp,
                              window.rbFull,     window.cbWrite};
  for (size_t i = 0; i + 1 < order.size(); ++i) EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;
}

TEST(MainWindow, EscapeLeavesTheWindowOpen) {
  TVeskMain window;
  window.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &escape);
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace vesk
