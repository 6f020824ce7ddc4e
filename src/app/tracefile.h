#pragma once

namespace vesk {

// The start-up trace "init.log": fixed lines, each ending with CR LF. Lines go nowhere when the file
// could not be created.
class TraceFile {
 public:
  TraceFile() = default;
  ~TraceFile() { Close(); }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Creates the file empty in the working directory, never through a symbolic link.
  bool Create(const char* name);
  void Line(const char* text);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace vesk
