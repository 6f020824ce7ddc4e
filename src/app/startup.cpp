#include "app/startup.h"

#include <unistd.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/environment.h"
#include "app/formlicense.h"
#include "app/mainform.h"
#include "app/runtest.h"
#include "drive/runlog.h"
#include "drive/version.h"
#include "net/updateindex.h"
#include "platform/folderlock.h"
#include "platform/tempfile.h"
#include "platform/textfile.h"
#include "views/dialogs.h"
#include "views/driveselect.h"
#include "views/frmupload.h"
#include "views/upddetails.h"
#include "views/veskchart.h"

namespace vesk {
namespace {

const char* const kCaption = "Vesk";

const char* const kRefusalSystem = "Vesk 要求使用 Windows 2000 或 Windows XP ";
const char* const kRefusalRights = "您必须登录为管理员身份使用 Vesk。";
const char* const kRefusalScreen = "Vesk 要求最小屏幕分辨率为 800x600。";
const char* const kRefusalSecondCopy = "Vesk 已经在此文件夹中运行。";

constexpr int kMinimumScreenWidth = 800;
constexpr int kMinimumScreenHeight = 600;

// A trace line that cannot be written is lost; start-up goes on. The first failure is reported.
void Trace(TextFile& trace, const char* line) {
  const bool failedBefore = trace.error() != 0;
  if (!trace.Write(std::string(line) + "\n") && !failedBefore) LogFileError(kTraceFileName, trace.error());
}

// Answers 0 so that a check can return it directly; a refused start therefore has the same exit
// code as a normal one.
int Refuse(const char* text) {
  Dialogs().SystemMessageBox(text, kCaption);
  return 0;
}

// An exception in a window's creation handler is shown and the remaining windows are still created.
void RunCreationHandler(const std::function<void()>& handler) {
  // Anything not derived from std::exception passes through CreateWindows to StartUp, and the
  // remaining windows are then not created.
  try {
    handler();
  } catch (const std::exception& exception) {
    Dialogs().ShowException(exception.what());
  }
}

// Each of the program's windows is owned here from its creation to its destruction; its global
// pointer names it meanwhile.
template <typename Window>
std::unique_ptr<Window> ownedWindow;

template <typename Window>
void Create(Window*& window) {
  ownedWindow<Window> = std::make_unique<Window>();
  window = ownedWindow<Window>.get();
}

template <typename Window>
void Destroy(Window*& window) {
  ownedWindow<Window>.reset();
  window = nullptr;
}

void CreateWindows() {
  Create(VeskMain);
  RunCreationHandler([] { VeskMain->FormCreate(); });
  VeskMain->show();
  Create(frmLicense);
  RunCreationHandler([] { frmLicense->FormCreate(); });
  Create(RunTestForm);
  Create(VeskChart);
  RunCreationHandler([] { VeskChart->FormCreate(); });
  Create(VeskSelect);
  Create(updateDetails);
  Create(formUpload);
}

// Runs in the reverse order of CreateWindows, so the main window goes last. After a creation that
// broke off half-way, a pointer that is still null is harmless to delete.
void DestroyWindows() {
  Destroy(formUpload);
  Destroy(updateDetails);
  Destroy(VeskSelect);
  Destroy(VeskChart);
  Destroy(RunTestForm);
  Destroy(frmLicense);
  Destroy(VeskMain);
}

struct EscapedException {
  std::string message;
};

// Turns a message held by the application object back into a throw. StartUp calls it after
// CreateWindows, where a held message keeps the loop from starting, and again after exec.
void RethrowEscaped(VeskApplication& application) {
  if (std::optional<std::string> message = application.TakeEscapedException())
    throw EscapedException{*message};
}

// What copies that are gone left in the folder: their temporary files, and the local update index of
// a check that was killed while it ran.
void RemoveLeftovers(int folderFd) {
  RemoveLeftoverTemporaries(folderFd);
  std::string indexName;
  if (UpdateIndexName(GetFileVersionString(kProgramFile), &indexName))
    RemoveLeftoverFile(folderFd, indexName.c_str());
}

}  // namespace

int StartUp(VeskApplication& application, TextFile& trace, I_StartupEnvironment& environment) {
  if (environment.KernelName() != "Linux") return Refuse(kRefusalSystem);
  // Opening block devices for raw I/O needs root.
  if (environment.EffectiveUserId() != 0) return Refuse(kRefusalRights);
  Trace(trace, "屏幕大小");
  QSize screen = environment.PrimaryScreenSize();
  // Exactly 800x600 passes; 1024x599 is refused.
  if (screen.height() < kMinimumScreenHeight || screen.width() < kMinimumScreenWidth)
    return Refuse(kRefusalScreen);
  Trace(trace, "增加设置大小");
  EnlargeWorkingSet();
  // The result is ignored, because the file is usually allowed to be absent.
  unlink(kStaleLibraryFile);

  std::optional<std::string> failure;
  try {
    // The application object exists since before the checks; the lines keep the trace's shape.
    Trace(trace, "Application->Initialize();");
    Trace(trace, "Application->Title");
    application.setApplicationName(kCaption);
    // Set before CreateWindows, so it already holds when the main window's FormCreate runs.
    TVeskMain::firstRefresh = true;
    CreateWindows();
    RethrowEscaped(application);
    Trace(trace, "Application->Run()");
    application.exec();
    RethrowEscaped(application);
  } catch (const EscapedException& escaped) {
    failure = escaped.message;
  } catch (const std::exception& exception) {
    failure = exception.what();
  } catch (...) {
    failure = kUnknownExceptionText;
  }
  // The message was copied out of the handler, so the box opens after the exception is gone but
  // while the created windows still exist.
  if (failure) {
    Trace(trace, "Exception");
    Dialogs().ShowException(failure->c_str());
  }
  DestroyWindows();
  trace.Close();
  return 0;
}

int StartInWorkingFolder(VeskApplication& application, I_StartupEnvironment& environment) {
  // Two copies on one folder would share its logs and "temp.vkr" and measure one drive at once.
  FolderLock folder;
  FolderLock::Result held = folder.Take(".");
  if (held == FolderLock::Result::kHeldElsewhere) return Refuse(kRefusalSecondCopy);
  if (held == FolderLock::Result::kHeld) RemoveLeftovers(folder.Descriptor());
  TextFile trace;
  if (!trace.Open(kTraceFileName, TextFile::Mode::kTruncate)) LogFileError(kTraceFileName, trace.error());
  return StartUp(application, trace, environment);
}

}  // namespace vesk
