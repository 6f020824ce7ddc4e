#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace vesk::testing {

// The whole content of a file as bytes; empty when it cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vesk::testing
