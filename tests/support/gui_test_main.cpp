#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "support/guiapplication.h"
#include "support/tsanoptions.h"
#include "views/qttranslations.h"

namespace {

vesk::testing::ApplicationFactory applicationFactory = nullptr;

}  // namespace

bool vesk::testing::SetTestApplicationFactory(ApplicationFactory factory) {
  applicationFactory = factory;
  return true;
}

// Allocations that Qt, fontconfig and GLib keep for the life of the process (the sanitizer build).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6\nleak:libfontconfig\nleak:libglib\n";
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QApplication> application(applicationFactory ? applicationFactory(argc, argv)
                                                               : new QApplication(argc, argv));
  application->setQuitOnLastWindowClosed(false);
  // The tests see Qt's dialogs as the program shows them.
  vesk::InstallQtTranslations();
  // Qt sets the user's locale; the program's files are written with C-locale numbers.
  std::setlocale(LC_NUMERIC, "C");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
