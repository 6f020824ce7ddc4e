#pragma once

namespace vesk {

// The "FileVersion" text of the named program file's embedded version block, looked up in the
// program's own directory first, then as given (a name with a '/' only as given); empty text
// (never null) when there is none. The answer points into one process-wide buffer that the next
// call overwrites.
const char* GetFileVersionString(const char* fileName);

// The name callers pass for the program file.
inline constexpr const char* kProgramFile = "vesk";

// The version block lives in the program file's ELF section kVersionSection (cmake/VeskVersion.cmake
// writes it). All numbers are little-endian, nothing is padded:
//   8 bytes   "VESKVER1"
//   u16       number of translations, then for each: u16 language, u16 code page
//   u16       number of strings, then for each: u16 length + bytes of the value path, as
//             "\StringFileInfo\080403a8\FileVersion" (language and code page as four lower-case
//             hexadecimal digits each), and u16 length + bytes of the value (no terminating zero)
inline constexpr const char* kVersionSection = ".vesk_version";
inline constexpr const char kVersionMagic[8] = {'V', 'E', 'S', 'K', 'V', 'E', 'R', '1'};

}  // namespace vesk
