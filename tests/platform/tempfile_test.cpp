/*
 * Checks how temporary files are named beside their target and which leftovers a later sweep
 * deletes. The two halves share the name format: CreateTemporaryBeside writes the process id into
 * the name, and RemoveLeftoverTemporaries decides by that id and the rest of the name. A change to
 * the format therefore has to be made on both sides.
 */
#include "platform/tempfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "drive/faketree.h"
#include "support/filebytes.h"
#include "support/processes.h"

namespace vesk {
namespace {

using testing::FakeTree;

TEST(TemporaryFile, NameCarriesTheProcessIdAndARandomPart) {
  FakeTree tree;
  std::string first, second;
  int a = CreateTemporaryBeside(tree.Path("temp.vkr"), &first);
  int b = CreateTemporaryBeside(tree.Path("temp.vkr"), &second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  close(a);
  close(b);
  // The whole name must match: the process id in decimal, then 16 lower-case hex digits, as in
  // .vesk-4242-00000000000000aa.tmp.
  const std::regex pattern("\\.vesk-" + std::to_string(getpid()) + "-[0-9a-f]{16}\\.tmp");
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(std::filesystem::path(path).parent_path(), tree.Root()) << path;
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(), pattern)) << path;
  }
  // Process and target are the same for both files, so the random part alone keeps the names
  // apart.
  EXPECT_NE(first, second);
}

TEST(TemporaryFile, LeftoversOfGoneProcessesAreRemovedByNameOnly) {
  FakeTree tree;
  tree.Folder("work");
  tree.Write("outside.vkc", "kept");
  const std::string gone = std::to_string(testing::GoneProcessId());
  // The parent stands for another process that is still running, so its file must stay. The test's
  // own id counts as removable although this process runs too.
  const std::string alive = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  struct Case {
    std::string name;
    enum { kFile, kLink, kFolder, kFifo } kind;
    bool removed;
  } cases[] = {
      {".vesk-" + gone + "-0123456789abcdef.tmp", Case::kFile, true},
      {".vesk-" + gone + "-17.tmp", Case::kFile, true},  // the names of earlier versions
      {".vesk-" + own + "-00000000000000aa.tmp", Case::kFile, true},
      {".vesk-" + gone + "-00000000000000bb.tmp", Case::kLink, true},
      {".vesk-" + gone + "-00000000000000cc.tmp", Case::kFolder, false},
      {".vesk-" + gone + "-00000000000000dd.tmp", Case::kFifo, false},
      {".vesk-" + alive + "-00000000000000ee.tmp", Case::kFile, false},
      {".vesk-" + gone + "-xyz.tmp", Case::kFile, false},
      {".vesk-" + gone + "-0a.tmp.bak", Case::kFile, false},
      {".vesk--0a.tmp", Case::kFile, false},
      {"vesk-" + gone + "-0a.tmp", Case::kFile, false},
      {"temp.vkr", Case::kFile, false},
  };
  for (const Case& c : cases) {
    const std::string path = "work/" + c.name;
    switch (c.kind) {
      case Case::kFile:
        tree.Write(path, "partial");
        break;
      case Case::kLink:
        tree.Link(path, tree.Path("outside.vkc"));
        break;
      case Case::kFolder:
        tree.Folder(path);
        break;
      case Case::kFifo:
        ASSERT_EQ(mkfifo(tree.Path(path).c_str(), 0600), 0);
        break;
    }
  }
  int folder = open(tree.Path("work").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  RemoveLeftoverTemporaries(folder);
  close(folder);
  for (const Case& c : cases) {
    std::error_code error;
    // symlink_status looks at the link itself. Following it would report a surviving link as
    // missing if its target had been deleted.
    const bool exists = std::filesystem::symlink_status(tree.Path("work/" + c.name), error).type() !=
                        std::filesystem::file_type::not_found;
    EXPECT_EQ(exists, !c.removed) << c.name;
  }
  // Removing the planted link must not reach through to the file it points at, outside the swept
  // folder.
  EXPECT_EQ(testing::FileBytes(tree.Path("outside.vkc")), "kept");
}

}  // namespace
}  // namespace vesk
