#pragma once

#include "drive/folderfiles.h"

namespace vesk {

class I_StartupEnvironment;
class TextFile;
class VeskApplication;

// Runs the program from its environment checks to the end of its message loop: a refused check
// shows its plain box and ends at once; otherwise the windows are created, the loop runs until the
// main window is closed, and the windows are destroyed again. Answers the exit code, always 0.
int StartUp(VeskApplication& application, TextFile& trace, I_StartupEnvironment& environment);

// The program from its first step on: holds the working folder against a second copy before any
// file there is touched (a copy that finds it held shows its refusal and ends), removes what copies
// that are gone left behind, creates "init.log" and goes on with StartUp. The folder stays held
// until this returns, that is until the program ends.
int StartInWorkingFolder(VeskApplication& application, I_StartupEnvironment& environment);

}  // namespace vesk
