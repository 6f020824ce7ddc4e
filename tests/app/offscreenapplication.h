#pragma once

#include <QApplication>
#include <cstdlib>

namespace vesk::testing {

// Device tests run on the plain test main; the windows they drive need an application object,
// made once per process on the offscreen platform.
inline void NeedApplication() {
  static int argc = 1;
  static char name[] = "devtest_app";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication application(argc, argv);
}

}  // namespace vesk::testing
