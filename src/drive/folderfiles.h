#pragma once

namespace vesk {

// The files the program keeps under fixed names in its working folder.
inline constexpr const char* kTraceFileName = "init.log";  // the start-up trace
inline constexpr const char* kEventFile = "event.log";     // the last test run's event log
inline constexpr const char* kResultFile = "temp.vkr";     // the last test run's result
inline constexpr const char* kLicenseFile = "license.rtf";
inline constexpr const char* kStaleLibraryFile = "00000001.VKL";  // removed at start-up

// The run logs, one for each kind of user action.
inline constexpr const char* kInitRunLog = "veskinit.log";  // the first drive refresh of a process
inline constexpr const char* kRefreshRunLog = "veskrefresh.log";
inline constexpr const char* kTestRunLog = "vesktest.log";
inline constexpr const char* kSaveRunLog = "vesksave.log";
inline constexpr const char* kInternetRunLog = "veskinternet.log";  // update checks and uploads

// The local update index is named this, followed by the program version.
inline constexpr const char* kUpdateIndexPrefix = "更新";

}  // namespace vesk
