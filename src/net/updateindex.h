#pragma once

#include <cstdio>
#include <string>

namespace vesk {

// The name of the update index of a program version: "更新" followed by the version text. False
// when it would not fit its 127 bytes (the text is then not cut but refused).
bool UpdateIndexName(const std::string& version, std::string* name);

// The URL of the file name of the web folder "/vesk/" on server. Every byte of the name outside
// the unreserved and sub-delimiter characters of a URL (a space, '#', '?', '%', non-ASCII bytes)
// is percent-encoded, so the request names exactly that file.
std::string WebFolderUrl(const std::string& server, const std::string& name);

// Whether a library listed in the index is in the working directory: a regular file of that name
// that opens for reading. A link, a folder or a FIFO of that name counts as missing.
bool LibraryPresent(const std::string& name);

// The update index file, read as text. Line 1 is the newest program version (at most 127 bytes;
// the rest of a longer line is read as the next line). Every further line is read in pieces of at
// most 1023 bytes, and each piece is the file name of a result library unless it is a comment
// (first byte ';'), empty, or not a plain file name. A line's text ends at its first control or
// non-ASCII byte; spaces stay part of it.
class UpdateIndex {
 public:
  UpdateIndex() = default;
  ~UpdateIndex() { Close(); }
  UpdateIndex(const UpdateIndex&) = delete;
  UpdateIndex& operator=(const UpdateIndex&) = delete;

  // Opens a regular file without following a link.
  bool Open(const char* path);
  bool IsOpen() const { return file_ != nullptr; }
  void Close();

  // Goes back to the start of the file and answers line 1: the newest version text.
  std::string ReadNewestVersion();
  // Reads on to the next library name; false at the end of the file.
  bool NextLibrary(std::string* name);

  // A name the check may count and fetch: no folder or drive separator ('\', '/', ':'), not
  // starting with '.', at most 255 bytes (a file name of Linux).
  static bool IsPlainName(const std::string& name);

 private:
  // Reads like fgets into a buffer of capacity bytes (a CR before the line end is dropped, as text
  // mode does) and cuts the text; false when nothing was left to read.
  bool ReadPiece(size_t capacity, std::string* text);

  std::FILE* file_ = nullptr;
};

}  // namespace vesk
