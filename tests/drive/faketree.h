#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/devices.h"

namespace vesk::testing {

// A throw-away folder of files standing in for sysfs, /dev and /proc in the identification tests.
class FakeTree {
 public:
  FakeTree() : root_(DevtestDir() + "/tree-" + std::to_string(getpid()) + "-" + std::to_string(count_++)) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~FakeTree() { std::filesystem::remove_all(root_); }
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a file (an attribute holds its value and a line end, as sysfs shows it).
  void Write(const std::string& relative, const std::string& contents) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }
  void Attribute(const std::string& relative, const std::string& value) const {
    Write(relative, value + "\n");
  }
  void Folder(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }
  void Link(const std::string& relative, const std::string& target) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::filesystem::create_symlink(target, Path(relative));
  }

 private:
  static inline int count_ = 0;
  std::string root_;
};

}  // namespace vesk::testing
