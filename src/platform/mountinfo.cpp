/*
 * Turns the kernel's mount and swap tables into entries by cutting the text into lines and each
 * line into blank-separated fields. Escapes are decoded only after the split, because a decoded
 * space inside a path would otherwise end its field.
 */
#include "platform/mountinfo.h"

namespace vesk {
namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

template <typename Function>
void ForEachLine(std::string_view text, Function function) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    function(text.substr(0, end));
    // A last line without a newline is still handed over; text ending in a newline yields no extra
    // empty line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

}  // namespace

std::string DecodeMountEscapes(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    // For \040 this gives 0 * 64 + 4 * 8 + 0 = 32, a space. Anything short of three octal digits
    // is copied as it stands, and decoded characters are not looked at again.
    if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
        IsOctal(text[i + 3])) {
      decoded += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> entries;
  ForEachLine(text, [&](std::string_view line) {
    // id parent major:minor root mount-point options [optional fields...] - type source options
    std::vector<std::string_view> fields = Fields(line);
    if (fields.size() < 5) return;
    MountEntry entry;
    entry.device = fields[2];
    entry.mountPoint = DecodeMountEscapes(fields[4]);
    // The number of optional fields varies, so the source is found from the lone "-". In "25 1 8:1
    // / / rw shared:1 - ext4 /dev/sda1 rw" the dash is field 7 and the source field 9. Without a
    // dash the source stays empty.
    for (size_t i = 5; i + 2 < fields.size(); ++i) {
      if (fields[i] == "-") {
        entry.source = DecodeMountEscapes(fields[i + 2]);
        break;
      }
    }
    entries.push_back(std::move(entry));
  });
  return entries;
}

std::vector<std::string> ParseSwaps(std::string_view text) {
  std::vector<std::string> areas;
  bool header = true;
  ForEachLine(text, [&](std::string_view line) {
    if (header) {
      header = false;
      return;
    }
    std::vector<std::string_view> fields = Fields(line);
    if (!fields.empty()) areas.push_back(DecodeMountEscapes(fields[0]));
  });
  return areas;
}

}  // namespace vesk
