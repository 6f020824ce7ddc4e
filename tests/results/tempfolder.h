/*
 * Gives a test a private folder and short calls to write, read and list files in it by name. The
 * destructor deletes the folder with its content, so collections and paths taken from it are
 * useful only while the object lives.
 */
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "results/resultbytes.h"

namespace vesk::testing {

// A folder of its own for one test, removed with what it holds.
class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/vesk-results-XXXXXX";
    // mkdtemp fills in the X characters of name itself, so it must be a writable array. On failure
    // path_ stays empty and the destructor deletes nothing.
    path_ = mkdtemp(name) ? name : "";
  }
  // Takes over a folder the caller has already made; it too is deleted at the end.
  explicit TempFolder(std::string path) : path_(std::move(path)) {}
  ~TempFolder() {
    if (!path_.empty()) [[maybe_unused]]
      int status = std::system(("rm -rf '" + path_ + "'").c_str());
  }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }

  std::string Write(const std::string& name, const Bytes& bytes) const {
    // The unnamed stream closes at the end of this statement, so the bytes can be read once the
    // path is returned.
    std::ofstream(File(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return File(name);
  }

  Bytes Read(const std::string& name) const {
    std::ifstream file(File(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }

  // The names in the folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
      while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
          names.insert(entry->d_name);
      closedir(dir);
    }
    return names;
  }

 private:
  std::string path_;
};

}  // namespace vesk::testing
