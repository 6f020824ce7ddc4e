#include "app/application.h"

#include "support/guiapplication.h"

namespace {

// The windows of this binary run under the program's own application object, whose notify keeps
// exceptions inside the message loop.
QApplication* NewVeskApplication(int& argc, char** argv) {
  return new vesk::VeskApplication(argc, argv);
}

const bool registered = vesk::testing::SetTestApplicationFactory(NewVeskApplication);

}  // namespace
