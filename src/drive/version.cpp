#include "drive/version.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/elfsection.h"
#include "platform/littleendian.h"

namespace vesk {
namespace {

constexpr std::size_t kVersionBytes = 1024;
char versionText[kVersionBytes];

struct Translation {
  uint16_t language;
  uint16_t codePage;
};

// Reads the block front to back; any read past its end marks it damaged.
class BlockReader {
 public:
  explicit BlockReader(std::string_view block) : rest_(block) {}

  bool Ok() const { return ok_; }
  uint16_t U16() {
    std::string_view bytes = Bytes(2);
    return ok_ ? ReadLe16(reinterpret_cast<const uint8_t*>(bytes.data())) : 0;
  }
  std::string_view Bytes(std::size_t size) {
    if (!ok_ || rest_.size() < size) {
      ok_ = false;
      return {};
    }
    std::string_view bytes = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return bytes;
  }
  std::string_view Text() { return Bytes(U16()); }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

struct VersionBlock {
  std::vector<Translation> translations;
  std::vector<std::pair<std::string_view, std::string_view>> strings;  // value path, value

  std::optional<std::string_view> Query(std::string_view path) const {
    for (const auto& [key, value] : strings) {
      if (key == path) return value;
    }
    return std::nullopt;
  }
};

std::optional<VersionBlock> ParseBlock(std::string_view bytes) {
  BlockReader reader(bytes);
  if (reader.Bytes(sizeof kVersionMagic) != std::string_view(kVersionMagic, sizeof kVersionMagic)) {
    return std::nullopt;
  }
  VersionBlock block;
  for (uint16_t n = reader.U16(); reader.Ok() && n > 0; --n) {
    // Braces evaluate their items from left to right, so the language is read before the code
    // page; the arguments of a call would have no such order.
    Translation translation{reader.U16(), reader.U16()};
    block.translations.push_back(translation);
  }
  for (uint16_t n = reader.U16(); reader.Ok() && n > 0; --n) {
    std::string_view key = reader.Text();
    std::string_view value = reader.Text();
    block.strings.emplace_back(key, value);
  }
  if (!reader.Ok()) return std::nullopt;
  return block;
}

// The file that the name stands for: the one in the program's own directory when there is one, as
// the system looks up its program files, else the name as given.
std::string FindProgramFile(const char* fileName) {
  if (std::strchr(fileName, '/')) return fileName;
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return fileName;
  std::string path(self, std::size_t(length));
  path.resize(path.rfind('/') + 1);
  path += fileName;
  return access(path.c_str(), F_OK) == 0 ? path : std::string(fileName);
}

}  // namespace

const char* GetFileVersionString(const char* fileName) {
  // Emptied first, so that a failure below gives empty text and not the previous answer.
  versionText[0] = '\0';
  std::string section;
  if (!fileName || !ReadElfSection(FindProgramFile(fileName).c_str(), kVersionSection, section)) {
    return versionText;
  }
  std::optional<VersionBlock> block = ParseBlock(section);
  if (!block) return versionText;
  // The last translation with a non-empty "FileVersion" wins.
  for (const Translation& translation : block->translations) {
    char path[kVersionBytes];
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation.language,
                  translation.codePage, "FileVersion");
    std::optional<std::string_view> value = block->Query(path);
    if (!value || value->empty()) continue;
    std::size_t length = value->size() < kVersionBytes - 1 ? value->size() : kVersionBytes - 1;
    std::memcpy(versionText, value->data(), length);
    versionText[length] = '\0';
  }
  return versionText;
}

}  // namespace vesk
