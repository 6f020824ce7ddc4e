#pragma once

#include <cstdint>
#include <string>

namespace vesk {

class I_Benchmark;
class I_VeskCollection;

// What the windows show of one stored result besides its charts: its test time, its drive's name
// and its mean rates. Texts are CP936.

// A stored drive name is shown with at most this many bytes.
inline constexpr uint32_t kDriveNameBytes = 254;

// The test time stored under "VKCTIME" in seconds since 1970 (UTC); StoredTestTime answers 0 when
// it is missing.
bool PutTestTime(I_VeskCollection* file, int32_t seconds);
int32_t StoredTestTime(I_VeskCollection* result);

// The mean of the read zones' average rates in bytes per second ("VKCREAD"); 0 without zones.
uint64_t MeanReadRate(I_VeskCollection* result);

// The mean of a loaded read or write benchmark's zone average rates in whole bytes per second; 0
// without zones.
uint64_t MeanZoneRate(I_Benchmark* rw);

// The drive name stored under "DRIVEID": at most 254 bytes, empty when missing.
std::string StoredDriveName(I_VeskCollection* result);

}  // namespace vesk
