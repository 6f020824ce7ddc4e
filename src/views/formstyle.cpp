/*
 * Applies the dialogs' common frame, font substitution and text colour through Qt's window flags
 * and palettes.
 */
#include "views/formstyle.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace vesk {

void SetWindowBorder(QWidget* window, WindowBorder border) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (border == WindowBorder::CloseBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  // Replaces all earlier flags, and Qt hides a visible window when they change, so call this
  // before showing it.
  window->setWindowFlags(flags);
}

void InstallFontFallback() {
  QFont::insertSubstitutions("Tahoma", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"});
}

void SetTextColour(QWidget* widget, QRgb colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
  widget->setPalette(palette);
}

QRgb TextColour(const QWidget* widget) {
  return widget->palette().color(QPalette::WindowText).rgba();
}

}  // namespace vesk
