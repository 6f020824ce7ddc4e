/*
 * Reads attribute files whole and lists folders in a fixed order, for callers that work from
 * sysfs.
 */
#include "drive/sysfsfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/sysfs.h"

namespace vesk {

std::optional<std::string> ReadAttribute(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(fd);
  // The loop ends with 0 at the end of the file or -1 on an error; after an error the part already
  // read is dropped.
  if (n < 0) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names = ListDirectory(path);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vesk
