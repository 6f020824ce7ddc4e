#pragma once

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vesk::testing {

// Makes a fresh folder the working directory for the test's lifetime: the program keeps its fixed
// files (logs, "init.log", results) in the working directory.
class WorkingDirectory {
 public:
  WorkingDirectory() {
    char pattern[] = "/tmp/vesk-workdir-XXXXXX";
    path_ = mkdtemp(pattern);
    char previous[PATH_MAX];
    previous_ = getcwd(previous, sizeof previous) ? previous : "/";
    if (chdir(path_.c_str()) != 0) path_.clear();
  }
  ~WorkingDirectory() {
    if (chdir(previous_.c_str()) != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  const std::string& Path() const { return path_; }

  static void Write(const std::string& name, const std::string& contents) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << contents;
  }
  static std::string Read(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace vesk::testing
