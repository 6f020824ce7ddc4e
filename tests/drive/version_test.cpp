/*
 * Checks how a program file's version text is found and read. VersionBlock encodes translations
 * and their strings, ElfFile wraps such a block in a small ELF file, and the tests write it into a
 * FakeTree and ask GetFileVersionString for the text. Every failure, from a missing file to a
 * damaged block, has to come back as an empty string. The last tests look up the test program
 * itself and rely on the block embedded in it.
 */
#include "drive/version.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "faketree.h"
#include "support/plantedfiles.h"

namespace vesk {
namespace {

using testing::FakeTree;

struct Translation {
  uint16_t language;
  uint16_t codePage;
  const char* fileVersion;  // nullptr: the block holds no "FileVersion" for this translation
};

// Low byte first. Only 16 bits are kept, so counts and text lengths have to stay below 65536.
void AppendU16(std::string& out, std::size_t value) {
  out += char(value & 0xFF);
  out += char(value >> 8);
}

// The length goes in front and no terminator follows, so an empty text is just two zero bytes.
void AppendText(std::string& out, const std::string& text) {
  AppendU16(out, text.size());
  out += text;
}

// The layout is the magic, the translation count, the language and code page pairs, the string
// count, then a path and a value for each string. The string count precedes the strings, so the
// first loop has to count them.
std::string VersionBlock(const std::vector<Translation>& translations) {
  std::string block(kVersionMagic, sizeof kVersionMagic);
  AppendU16(block, translations.size());
  std::size_t strings = 0;
  for (const Translation& t : translations) {
    AppendU16(block, t.language);
    AppendU16(block, t.codePage);
    strings += t.fileVersion != nullptr;
  }
  AppendU16(block, strings);
  for (const Translation& t : translations) {
    // Only a null version is left out; an empty one is stored with length 0, and the two cases are
    // tested separately.
    if (!t.fileVersion) continue;
    char path[64];
    // Language 0x0804 with code page 0x03a8 gives \StringFileInfo\080403a8\FileVersion.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\FileVersion", t.language, t.codePage);
    AppendText(block, path);
    AppendText(block, t.fileVersion);
  }
  return block;
}

// A minimal relocatable ELF file: a null section, the version section when a block is given, and
// the section-name table.
std::string ElfFile(const std::optional<std::string>& block) {
  // The explicit length keeps the leading zero byte, which a plain literal would lose. That byte
  // is the empty name at offset 0, so the version section's name starts at 1.
  const std::string names = std::string("\0", 1) + kVersionSection + '\0' + ".shstrtab" + '\0';
  const uint32_t versionName = 1;
  const uint32_t namesName = uint32_t(1 + std::strlen(kVersionSection) + 1);
  std::string data = block.value_or("");
  std::vector<Elf64_Shdr> sections(1);
  if (block) {
    Elf64_Shdr version{};
    version.sh_name = versionName;
    version.sh_type = SHT_PROGBITS;
    version.sh_offset = sizeof(Elf64_Ehdr);
    version.sh_size = data.size();
    sections.push_back(version);
  }
  Elf64_Shdr nameTable{};
  nameTable.sh_name = namesName;
  nameTable.sh_type = SHT_STRTAB;
  nameTable.sh_offset = sizeof(Elf64_Ehdr) + data.size();
  nameTable.sh_size = names.size();
  sections.push_back(nameTable);

  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_REL;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  // The file is the header, the block, the names and then the section headers, without padding.
  // The offsets set here and above must match the order of the appends below.
  header.e_shoff = sizeof(Elf64_Ehdr) + data.size() + names.size();
  header.e_ehsize = sizeof(Elf64_Ehdr);
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = uint16_t(sections.size());
  // The name table is the last section: index 2 with a block, 1 without.
  header.e_shstrndx = uint16_t(sections.size() - 1);
  std::string file(reinterpret_cast<const char*>(&header), sizeof header);
  file += data + names;
  file.append(reinterpret_cast<const char*>(sections.data()), sections.size() * sizeof(Elf64_Shdr));
  return file;
}

TEST(Version, TheLastTranslationWithAFileVersionWins) {
  // An empty or missing version in a later translation does not displace an earlier one. For the
  // damaged block ElfFile takes its sizes from the shortened data, so the ELF file stays well
  // formed and only the block is broken.
  struct Case {
    const char* what;
    std::string file;
    const char* expected;
  } cases[] = {
      {"one translation", ElfFile(VersionBlock({{0x0804, 0x03a8, "3.0.1.0"}})), "3.0.1.0"},
      {"second empty", ElfFile(VersionBlock({{0x0804, 0x03a8, "3.0.1.0"}, {0x0409, 0x04b0, ""}})), "3.0.1.0"},
      {"second missing", ElfFile(VersionBlock({{0x0804, 0x03a8, "3.0.1.0"}, {0x0409, 0x04b0, nullptr}})),
       "3.0.1.0"},
      {"both given", ElfFile(VersionBlock({{0x0804, 0x03a8, "3.0.1.0"}, {0x0409, 0x04b0, "3.0.2.0"}})),
       "3.0.2.0"},
      {"no translation", ElfFile(VersionBlock({})), ""},
      {"only empty", ElfFile(VersionBlock({{0x0804, 0x03a8, ""}})), ""},
      {"damaged block", ElfFile(VersionBlock({{0x0804, 0x03a8, "3.0.1.0"}}).substr(0, 20)), ""},
      {"no block", ElfFile(std::nullopt), ""},
      {"not a program file", "just text\n", ""},
  };
  FakeTree tree;
  for (const Case& c : cases) {
    tree.Write("program", c.file);
    EXPECT_STREQ(GetFileVersionString(tree.Path("program").c_str()), c.expected) << c.what;
  }
  EXPECT_STREQ(GetFileVersionString(tree.Path("missing").c_str()), "");

  // A name looked up in the working folder may have been planted: a link is not followed, a FIFO
  // not waited on.
  tree.Write("program", ElfFile(VersionBlock({{0x0804, 0x03a8, "3.0.1.0"}})));
  // The target was just rewritten as a valid program, so an empty answer can only come from
  // refusing the link.
  tree.Link("link", tree.Path("program"));
  EXPECT_STREQ(GetFileVersionString(tree.Path("link").c_str()), "");
  std::string whyNot;
  ASSERT_TRUE(testing::Plant(testing::Planted::kFifo, tree.Path("fifo"), &whyNot)) << whyNot;
  // Shows that the lookup really returned and assigned its empty text.
  std::string version = "unset";
  EXPECT_TRUE(testing::ReturnsWithoutBlocking(
      [&] { version = GetFileVersionString(tree.Path("fifo").c_str()); }, tree.Path("fifo")));
  EXPECT_EQ(version, "");
}

// The test program carries the block the build embeds, as the program does; a bare name is found
// in the program's own directory whatever the working directory is, then relative to it.
TEST(Version, FindsTheBuiltBlockInTheProgramsOwnDirectory) {
  FakeTree tree;
  tree.Write("other", ElfFile(VersionBlock({{0x0804, 0x03a8, "9.9.9.9"}})));
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(tree.Root().c_str()), 0);
  // Copied into a string because the next lookup overwrites the text behind the returned pointer.
  std::string own = GetFileVersionString("test_drive");
  std::string relative = GetFileVersionString("other");
  // Restored before the results are checked and before the tree that is the working folder goes
  // away.
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(own, "3.0.1.0");
  EXPECT_EQ(relative, "9.9.9.9");
}

TEST(Version, EachLookupOverwritesTheTextOfTheLastOne) {
  const char* first = GetFileVersionString("test_drive");
  ASSERT_STREQ(first, "3.0.1.0");
  const char* second = GetFileVersionString("no such program");
  // Both calls return the same storage, so a caller that needs the text later has to copy it.
  EXPECT_EQ(second, first);
  EXPECT_STREQ(first, "");
}

}  // namespace
}  // namespace vesk
