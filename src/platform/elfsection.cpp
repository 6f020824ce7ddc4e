/*
 * Finds one section of a 64-bit little-endian ELF file by name and copies its bytes out.
 * ReadElfSection checks the file header, loads the table of section names, then walks the section
 * headers until a name matches. The reads go through File, which owns the descriptor and closes it
 * on every return path.
 */
#include "platform/elfsection.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/regularfile.h"

namespace vesk {
namespace {

// Nothing the program embeds comes near this; it bounds what a damaged file can make us read.
constexpr uint64_t kMostBytes = 16 * 1024 * 1024;

class File {
 public:
  // A bare program name may be looked up in the working folder: a regular file only.
  explicit File(const char* path) : fd_(OpenRegularFile(path, O_RDONLY)) {}
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Ok() const { return fd_ >= 0; }
  bool Read(uint64_t offset, void* data, uint64_t size) const {
    char* at = static_cast<char*>(data);
    while (size > 0) {
      // pread may return less than asked, so the loop goes on until size is used up; end of file
      // counts as failure.
      ssize_t got = pread(fd_, at, size, off_t(offset));
      if (got <= 0) return false;
      at += got;
      offset += uint64_t(got);
      size -= uint64_t(got);
    }
    return true;
  }

 private:
  int fd_;
};

bool ReadSectionHeader(const File& file, const Elf64_Ehdr& header, uint32_t index, Elf64_Shdr& section) {
  if (index >= header.e_shnum) return false;
  // The stride is the file's own entry size, which may exceed the struct; ReadElfSection has
  // already refused smaller ones.
  return file.Read(header.e_shoff + uint64_t(index) * header.e_shentsize, &section, sizeof section);
}

bool ReadContents(const File& file, const Elf64_Shdr& section, std::string& contents) {
  // A SHT_NOBITS section such as .bss takes no space in the file, so there is nothing to read.
  if (section.sh_type == SHT_NOBITS || section.sh_size > kMostBytes) return false;
  contents.resize(section.sh_size);
  return file.Read(section.sh_offset, contents.data(), section.sh_size);
}

}  // namespace

bool ReadElfSection(const char* path, const char* name, std::string& contents) {
  File file(path);
  if (!file.Ok()) return false;
  Elf64_Ehdr header;
  if (!file.Read(0, &header, sizeof header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize < sizeof(Elf64_Shdr)) {
    return false;
  }
  Elf64_Shdr namesSection;
  std::string names;
  if (!ReadSectionHeader(file, header, header.e_shstrndx, namesSection) ||
      !ReadContents(file, namesSection, names)) {
    return false;
  }
  for (uint32_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!ReadSectionHeader(file, header, i, section)) return false;
    // The offset must fall inside names, where c_str() guarantees a terminating zero even if the
    // table lacks one.
    if (section.sh_name >= names.size() || std::strcmp(names.c_str() + section.sh_name, name) != 0) continue;
    return ReadContents(file, section, contents);
  }
  return false;
}

}  // namespace vesk
