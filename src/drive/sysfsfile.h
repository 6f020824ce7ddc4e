#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesk {

// The contents of a small text file (a sysfs attribute) without its line end; nothing when it
// cannot be read.
std::optional<std::string> ReadAttribute(const std::string& path);

// The names in a folder, sorted; empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& path);

}  // namespace vesk
