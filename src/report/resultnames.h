#pragma once

#include <ctime>
#include <string>

namespace vesk {

// The longest file name Linux takes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The proposed name of a saved result: the drive description with its test time when given
// (" %04d%02d%02d%02d%02d" in local time), every byte other than an ASCII letter or digit made
// '_', then ".vkc". The description is cut so that the name, with a time and a "_100" of a taken
// name, still fits a Linux file name.
std::string ComposeResultFileName(const char* description, const struct tm* localTime);

// The saved name with "_n" (n of 2 and up) before its extension: the n-th choice where the name is
// taken.
std::string NumberedFileName(const std::string& name, int number);

// The CSV export beside a saved result: the part of the file name from its last '.' on becomes
// ".csv" (a name without '.' gets ".csv"; folder names are left alone). Where that would be the
// saved file itself ("x.csv"), ".csv" is appended instead.
std::string CsvExportPath(const std::string& savedPath);

}  // namespace vesk
