#pragma once

#include <QTimer>

#include "views/driveselect.h"

namespace vesk::testing {

inline constexpr int kCancelBrowser = -1;

// Answers the result browser's next showing once it has loaded: picks the list row and presses
// select, or presses cancel (also when the list has no such row, so a test never waits for ever).
// The program shows the browser modally; the answer comes from the browser's own message loop.
inline void AnswerBrowser(int row) {
  QTimer::singleShot(0, [row] {
    QTreeWidgetItem* item = row == kCancelBrowser ? nullptr : VeskSelect->lvData->topLevelItem(row);
    if (!item) {
      VeskSelect->btCancel->click();
      return;
    }
    VeskSelect->lvData->setCurrentItem(item);
    VeskSelect->btSelect->click();
  });
}

}  // namespace vesk::testing
