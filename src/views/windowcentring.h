#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace vesk {

// Where the client area of a window goes so that the window, frame included, is centred on area.
QPoint CentredClientPosition(const QRect& area, QSize clientSize, QMargins frame);

// Every window of the program (a top-level dialog without a parent) is centred on its screen, frame
// included, at each showing, the first one too. A frame not known before the window is mapped is
// taken from the windows shown before; where none was, the window is centred again once the
// window manager has framed it. Qt's own placement guesses a frame at the first showing. A message
// box is centred again whenever its size changes while shown, as it does when its text wraps.
void InstallWindowCentring();

}  // namespace vesk
