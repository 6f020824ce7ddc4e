/*
 * Reads small kernel text files and directories and parses the numbers in them. Failures show as
 * empty results or false, so a missing attribute and an unreadable one look alike to callers.
 */
#include "platform/sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vesk {

std::string ReadSysfsText(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  ssize_t n;
  // Reads until end of file, as the size is not known beforehand, and retries interrupted reads.
  // Another error ends the loop and keeps the text read so far.
  while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(chunk, size_t(n));
  }
  close(fd);
  return text;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool PathExists(const std::string& path) {
  // stat follows symbolic links, so a dangling link counts as absent.
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

bool ParseUnsigned(const std::string& text, uint64_t* value) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  // strtoull would itself accept a sign and turn "-1" into a huge value, so the first character
  // must be a digit.
  if (*begin < '0' || *begin > '9') return false;
  char* end = nullptr;
  // strtoull reports overflow only through errno, which it does not clear on success.
  errno = 0;
  unsigned long long parsed = std::strtoull(begin, &end, 10);
  if (errno != 0) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n') ++end;
  if (*end != '\0') return false;
  *value = parsed;
  return true;
}

bool ParseDeviceNumber(const std::string& text, uint64_t* deviceNumber) {
  size_t colon = text.find(':');
  uint64_t major = 0, minor = 0;
  // In "8:16\n" the minor part is "16\n", whose newline ParseUnsigned accepts. On failure
  // *deviceNumber is left untouched.
  if (colon == std::string::npos || !ParseUnsigned(text.substr(0, colon), &major) ||
      !ParseUnsigned(text.substr(colon + 1), &minor))
    return false;
  *deviceNumber = makedev(major, minor);
  return true;
}

}  // namespace vesk
