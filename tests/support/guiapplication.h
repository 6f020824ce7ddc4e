#pragma once

class QApplication;

namespace vesk::testing {

// A widget-test binary whose code needs its own application class registers a factory for it from
// a static initialiser; the test main then creates that one instead of a plain QApplication.
using ApplicationFactory = QApplication* (*)(int& argc, char** argv);
bool SetTestApplicationFactory(ApplicationFactory factory);

}  // namespace vesk::testing
