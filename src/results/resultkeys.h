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

}  // namespace vesk
