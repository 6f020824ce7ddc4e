#pragma once

namespace vesk {

// Keys of the records a test run stores in a result file and the views read back.
inline constexpr const char* kVersionKey = "VERSION";
inline constexpr const char* kDriveIdKey = "DRIVEID";
inline constexpr const char* kTimeKey = "VKCTIME";
inline constexpr const char* kBurstKey = "VKCBURST";
inline constexpr const char* kCpuKey = "VKCCPU";
inline constexpr const char* kAccessKey = "VKCACCESS";
inline constexpr const char* kReadKey = "VKCREAD";
inline constexpr const char* kWriteKey = "VKCWRITE";

// Keys a saved result adds: the user's details (bus as an index of the bus names, 4 bytes; the
// texts) and the processor's identification (80 bytes) and clock in MHz (4 bytes). The spindle
// speed (4 bytes) is read when present; results from elsewhere carry it.
inline constexpr const char* kUserBusKey = "VKCUSRBUS";
inline constexpr const char* kUserRpmKey = "VKCUSRRPM";
inline constexpr const char* kUserProcessorKey = "VKCUSRPROC";
inline constexpr const char* kUserControllerKey = "VKCUSRCONTROL";
inline constexpr const char* kUserSystemKey = "VKCUSRSYSTEM";
inline constexpr const char* kUserNotesKey = "VKCUSRNOTES";
inline constexpr const char* kCpuIdKey = "VKCCPUID";
inline constexpr const char* kCpuFrequencyKey = "VKCCPUFREQ";

}  // namespace vesk
