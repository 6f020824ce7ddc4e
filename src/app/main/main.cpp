#include <clocale>

#include "app/application.h"
#include "app/environment.h"
#include "app/startup.h"
#include "drive/runlog.h"
#include "platform/textfile.h"

int main(int argc, char** argv) {
  vesk::TextFile trace;
  if (!trace.Open(vesk::kTraceFileName, vesk::TextFile::Mode::kTruncate))
    vesk::LogFileError(vesk::kTraceFileName, trace.error());
  // Qt needs its application object for the refusal boxes and the screen test.
  vesk::VeskApplication application(argc, argv);
  // Qt has set the user's locale; the program's files are written with C-locale numbers.
  std::setlocale(LC_NUMERIC, "C");
  return vesk::StartUp(application, trace, vesk::SystemEnvironment());
}
