/*
 * Checks how temporary files are named when they are created and which of them a later clean-up
 * takes away. The first test matches the names CreateTemporaryBeside gives against a pattern; the
 * second fills one folder with names that are right or slightly wrong, runs
 * RemoveLeftoverTemporaries once on the open folder and then looks at each name. The two belong
 * together: the clean-up must accept the shape that the creation produces and refuse names that
 * merely resemble it.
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
  // regex_match compares the whole name, so extra characters before or after the shape fail. Both
  // calls name the same target in the same process, which leaves the 16 hex digits as the part
  // that differs.
  const std::regex pattern("\\.vesk-" + std::to_string(getpid()) + "-[0-9a-f]{16}\\.tmp");
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(std::filesystem::path(path).parent_path(), tree.Root()) << path;
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(), pattern)) << path;
  }
  EXPECT_NE(first, second);
}

// Only what the program itself made is removed: a regular file of its owner under a name of exactly
// the shape it makes, left by a process that is gone. Everything else someone may have put there
// stays, and nothing is followed.
TEST(TemporaryFile, OnlyLeftoversOfGoneProcessesInTheExactShapeAreRemoved) {
  FakeTree tree;
  tree.Folder("work");
  tree.Write("outside.vkc", "kept");
  const std::string gone = std::to_string(testing::GoneProcessId());
  // The parent is a process that still runs, so a file under its id may be in use and has to stay.
  const std::string alive = std::to_string(getppid());
  // The test's own id belongs to a running process as well, yet a file under it is expected to go,
  // unlike one under the parent's id.
  const std::string own = std::to_string(getpid());
  const bool root = geteuid() == 0;
  // Most names differ from the accepted shape in one point: 15 or 17 digits instead of 16, capital
  // hex digits, a longer ending, a leading zero in the process id, or an id that is empty or 0.
  // The others have the right shape but the wrong kind of file, owner or process.
  struct Case {
    std::string name;
    enum { kFile, kLink, kHardLink, kFolder, kFifo, kOtherOwner } kind;
    bool removed;
  } cases[] = {
      {".vesk-" + gone + "-0123456789abcdef.tmp", Case::kFile, true},
      {".vesk-" + own + "-00000000000000aa.tmp", Case::kFile, true},
      // A result file's second name, left between its link and the temporary's unlink.
      {".vesk-" + gone + "-00000000000000ab.tmp", Case::kHardLink, true},
      {".vesk-" + gone + "-00000000000000bb.tmp", Case::kLink, false},
      {".vesk-" + gone + "-00000000000000cc.tmp", Case::kFolder, false},
      {".vesk-" + gone + "-00000000000000dd.tmp", Case::kFifo, false},
      {".vesk-" + gone + "-00000000000000de.tmp", Case::kOtherOwner, false},
      {".vesk-" + alive + "-00000000000000ee.tmp", Case::kFile, false},
      {".vesk-" + gone + "-17.tmp", Case::kFile, false},
      {".vesk-" + gone + "-0123456789abcde.tmp", Case::kFile, false},
      {".vesk-" + gone + "-0123456789abcdef0.tmp", Case::kFile, false},
      {".vesk-" + gone + "-0123456789ABCDEF.tmp", Case::kFile, false},
      {".vesk-" + gone + "-0123456789abcdef.tmp.bak", Case::kFile, false},
      {".vesk-" + gone + "-0123456789abcdef.tmpx", Case::kFile, false},
      {".vesk-0" + gone + "-0123456789abcdef.tmp", Case::kFile, false},
      {".vesk-" + gone + "-x-0123456789abcdef.tmp", Case::kFile, false},
      {".vesk--0123456789abcdef.tmp", Case::kFile, false},
      {".vesk-0-0123456789abcdef.tmp", Case::kFile, false},
      {"vesk-" + gone + "-0123456789abcdef.tmp", Case::kFile, false},
      {".vesk-" + gone + "-xyz.tmp", Case::kFile, false},
      {"temp.vkr", Case::kFile, false},
  };
  for (const Case& c : cases) {
    const std::string path = "work/" + c.name;
    switch (c.kind) {
      case Case::kFile:
        tree.Write(path, "partial");
        break;
      case Case::kOtherOwner:
        tree.Write(path, "partial");
        if (root) {
          // Changing the owner takes root, so for other users this entry stays an ordinary file of
          // their own.
          ASSERT_EQ(chown(tree.Path(path).c_str(), 65534, 65534), 0);
        }
        break;
      case Case::kLink:
        tree.Link(path, tree.Path("outside.vkc"));
        break;
      case Case::kHardLink:
        // Removing this name takes away one link of outside.vkc; the file itself lives on under
        // its other name.
        ASSERT_EQ(link(tree.Path("outside.vkc").c_str(), tree.Path(path).c_str()), 0);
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
    // Without root the file cannot be given another owner: it is the test's own, as a leftover is.
    const bool removed = c.removed || (c.kind == Case::kOtherOwner && !root);
    std::error_code error;
    // symlink_status looks at the link itself, so a symbolic link counts as present whatever its
    // target is. With the error code argument a missing name is reported and not thrown.
    const bool exists = std::filesystem::symlink_status(tree.Path("work/" + c.name), error).type() !=
                        std::filesystem::file_type::not_found;
    EXPECT_EQ(exists, !removed) << c.name;
  }
  // The links inside the folder led to this file, so its contents show that the clean-up neither
  // followed nor emptied them.
  EXPECT_EQ(testing::FileBytes(tree.Path("outside.vkc")), "kept");
}

}  // namespace
}  // namespace vesk
