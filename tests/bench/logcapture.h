#pragma once

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drive/runlog.h"

namespace vesk::testing {

// Opens the run log in a file of its own for the test's lifetime; Lines closes it and answers the
// lines written (CP936 bytes, without their CR LF).
class LogCapture {
 public:
  LogCapture() : path_("/tmp/vesk-bench-log-" + std::to_string(getpid()) + ".log") { OpenLog(path_.c_str()); }
  ~LogCapture() {
    CloseLog();
    unlink(path_.c_str());
  }

  std::vector<std::string> Lines() {
    CloseLog();
    std::ifstream file(path_, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    std::vector<std::string> lines;
    std::string text = content.str();
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

 private:
  std::string path_;
};

}  // namespace vesk::testing
