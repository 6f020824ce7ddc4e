#pragma once

namespace vesk {

// The "FileVersion" text of the named program file's embedded version block, looked up in the
// program's own directory first, then as given; empty text (never null) when there is none. The
// answer points into one process-wide buffer that the next call overwrites.
const char* GetFileVersionString(const char* fileName);

// The name callers pass for the program file.
inline constexpr const char* kProgramFile = "vesk";

}  // namespace vesk
