#pragma once

#include <QRgb>

class QWidget;

namespace vesk {

// Every window is a fixed-size dialog; only the main window has a close box.
enum class WindowBorder { CloseBox, NoBorderIcons };
void SetWindowBorder(QWidget* window, WindowBorder border);

// The windows' font is Tahoma; where the machine lacks it, a font with CJK glyphs stands in.
void InstallFontFallback();

// The system colours the windows use for text.
inline constexpr QRgb kActiveCaption = 0xFF0A246A;
inline constexpr QRgb kWindowText = 0xFF000000;
void SetTextColour(QWidget* widget, QRgb colour);
QRgb TextColour(const QWidget* widget);

}  // namespace vesk
