#include "net/updateindex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "drive/folderfiles.h"
#include "platform/regularfile.h"

namespace vesk {
namespace {

const char* const kWebFolder = "/vesk/";
constexpr size_t kIndexNameBytes = 127;
constexpr size_t kVersionLineBuffer = 128;
constexpr size_t kLibraryLineBuffer = 1024;
constexpr size_t kMaxFileNameBytes = 255;

bool EndsText(unsigned char c) {
  return c < 0x20 || c >= 0x80;
}

bool StaysInUrl(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("-._~!$&'()*+,;=", c) != nullptr);
}

}  // namespace

bool UpdateIndexName(const std::string& version, std::string* name) {
  std::string formed = kUpdateIndexPrefix + version;
  if (formed.size() > kIndexNameBytes) return false;
  *name = formed;
  return true;
}

std::string WebFolderUrl(const std::string& server, const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "http://" + server + kWebFolder;
  for (unsigned char c : name) {
    if (StaysInUrl(c)) {
      url += char(c);
    } else {
      url += '%';
      // The high four bits come first: a space, 0x20, becomes "%20".
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool LibraryPresent(const std::string& name) {
  int fd = OpenRegularFile(name.c_str(), O_RDONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool UpdateIndex::Open(const char* path) {
  Close();
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return false;
  file_ = fdopen(fd, "rb");
  // fclose closes the descriptor once a stream exists; when fdopen fails it is still ours to
  // close.
  if (!file_) close(fd);
  return file_ != nullptr;
}

void UpdateIndex::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

std::string UpdateIndex::ReadNewestVersion() {
  std::rewind(file_);
  std::string version;
  ReadPiece(kVersionLineBuffer, &version);
  return version;
}

bool UpdateIndex::NextLibrary(std::string* name) {
  std::string line;
  while (ReadPiece(kLibraryLineBuffer, &line)) {
    if (line.empty() || line[0] == ';' || !IsPlainName(line)) continue;
    *name = line;
    return true;
  }
  return false;
}

bool UpdateIndex::IsPlainName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.size() <= kMaxFileNameBytes &&
         name.find_first_of("\\/:") == std::string::npos;
}

bool UpdateIndex::ReadPiece(size_t capacity, std::string* text) {
  std::string piece;
  int c = 0;
  // One byte of capacity stays unused, as fgets keeps it for the terminator: 128 allows 127 bytes.
  while (piece.size() + 1 < capacity && (c = std::getc(file_)) != EOF) {
    if (c == '\r') {
      int next = std::getc(file_);
      if (next == '\n') c = '\n';
      // A CR not followed by LF stays in the piece, and the byte after it goes back to be read
      // next.
      if (next != EOF && next != '\n') std::ungetc(next, file_);
    }
    piece += char(c);
    if (c == '\n') break;
  }
  // An empty line still holds its LF here, so it answers true with empty text; the answer is false
  // only when no byte could be read.
  if (piece.empty()) return false;
  size_t end = 0;
  while (end < piece.size() && !EndsText(static_cast<unsigned char>(piece[end]))) ++end;
  *text = piece.substr(0, end);
  return true;
}

}  // namespace vesk
