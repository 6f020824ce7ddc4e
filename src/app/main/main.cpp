#include <clocale>

#include "app/application.h"
#include "app/environment.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  // Qt needs its application object for the refusal boxes and the screen test.
  vesk::VeskApplication application(argc, argv);
  // Qt has set the user's locale; the program's files are written with C-locale numbers.
  std::setlocale(LC_NUMERIC, "C");
  return vesk::StartInWorkingFolder(application, vesk::SystemEnvironment());
}
