/*
 * Works out the names of saved results and their CSV exports as plain string work, without looking
 * at the disk; whether a name is taken is for the caller to find out.
 */
#include "report/resultnames.h"

#include <cstdio>

#include "platform/codec.h"

namespace vesk {

namespace {

const char* const kSavedExtension = ".vkc";
const char* const kCsvExtension = ".csv";
// " YYYYMMDDhhmm" and "_100".
constexpr std::size_t kTimeBytes = 13;
constexpr std::size_t kNumberBytes = 4;
// 255 less 4 for the extension, 13 for the time and 4 for the number leaves 234 bytes.
constexpr std::size_t kMaxDescriptionBytes = kMaxFileNameBytes - 4 - kTimeBytes - kNumberBytes;

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string ComposeResultFileName(const char* description, const struct tm* localTime) {
  std::string text = description ? description : "";
  // Cut before the time is added, so a long description never costs the name its time.
  text.resize(Cp936PrefixLength(text, kMaxDescriptionBytes));
  if (localTime) {
    char time[32];
    std::snprintf(time, sizeof time, " %04d%02d%02d%02d%02d", localTime->tm_year + 1900,
                  localTime->tm_mon + 1, localTime->tm_mday, localTime->tm_hour, localTime->tm_min);
    text += time;
  }
  // Covers the space before the time as well, but runs before the extension is added, so the '.'
  // survives: "AB-1 C" without a time gives "AB_1_C.vkc".
  for (char& c : text)
    if (!IsAsciiLetterOrDigit(c)) c = '_';
  return text + kSavedExtension;
}

std::string NumberedFileName(const std::string& name, int number) {
  const std::size_t dot = name.rfind('.');
  const std::size_t at = dot == std::string::npos ? name.size() : dot;
  return name.substr(0, at) + "_" + std::to_string(number) + name.substr(at);
}

std::string CsvExportPath(const std::string& savedPath) {
  const std::size_t slash = savedPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = savedPath.rfind('.');
  // A '.' before the file name belongs to a folder: "run.1/result" becomes "run.1/result.csv", not
  // "run.csv".
  std::string csv = dot == std::string::npos || dot < nameStart ? savedPath + kCsvExtension
                                                                : savedPath.substr(0, dot) + kCsvExtension;
  if (csv == savedPath) csv += kCsvExtension;
  return csv;
}

}  // namespace vesk
