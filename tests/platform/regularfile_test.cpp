/*
 * Runs OpenRegularFile and ReadRegularFile against real files, links, FIFOs, folders and devices.
 * Each test builds its own FakeTree, puts names in it, makes the calls and then looks at the
 * descriptor or text, at errno and at what is left on disk. errno is read before a later call can
 * change it. Planting a device can need rights the user lacks, so those checks are passed over
 * unless the tests run as root, where a failed planting is an error.
 */
#include "platform/regularfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "drive/faketree.h"
#include "support/devices.h"
#include "support/filebytes.h"
#include "support/plantedfiles.h"

namespace vesk {
namespace {

using testing::FakeTree;
using testing::FileBytes;
using testing::Planted;

TEST(RegularFile, PlantedNamesFailAtOnceForEveryKindOfOpen) {
  const struct {
    const char* what;
    int flags;
  } opens[] = {{"read", O_RDONLY},
               {"truncate", O_WRONLY | O_CREAT | O_TRUNC},
               {"append", O_WRONLY | O_CREAT | O_APPEND},
               {"read and write", O_RDWR | O_CREAT}};
  // The errno depends on what stands at the name and not on the flags: a FIFO gives ENXIO, a link
  // to a device ELOOP and a folder EISDIR. That holds for plain O_RDONLY on a folder too, which
  // open(2) itself would allow.
  const struct {
    Planted kind;
    int error;
  } planted[] = {{Planted::kFifo, ENXIO}, {Planted::kDeviceLink, ELOOP}, {Planted::kFolder, EISDIR}};
  for (const auto& p : planted) {
    FakeTree tree;
    const std::string path = tree.Path("planted");
    std::string whyNot;
    if (!testing::Plant(p.kind, path, &whyNot)) {
      if (testing::IsRoot()) ADD_FAILURE() << whyNot;  // as root every kind can be planted
      continue;
    }
    const mode_t kind = testing::KindAt(path);
    for (const auto& o : opens) {
      // Starts at -2, which no open returns, so the -1 expected below must come from the call and
      // not from a lambda that never finished.
      int fd = -2, error = 0;
      // A plain open of a FIFO waits for the other end, so the call runs under a helper that turns
      // a hang into a failed check. errno is copied inside the lambda, before the helper's own
      // work can overwrite it.
      EXPECT_TRUE(testing::ReturnsWithoutBlocking(
          [&] {
            fd = OpenRegularFile(path.c_str(), o.flags);
            error = errno;
          },
          path))
          << Describe(p.kind) << ", " << o.what;
      EXPECT_EQ(fd, -1) << Describe(p.kind) << ", " << o.what;
      EXPECT_EQ(error, p.error) << Describe(p.kind) << ", " << o.what;
      if (fd >= 0) close(fd);
      // O_CREAT and O_TRUNC must not have put a regular file in place of the planted one.
      EXPECT_EQ(testing::KindAt(path), kind) << Describe(p.kind) << ", " << o.what;
    }
  }
}

TEST(RegularFile, AFifoWithAReaderIsStillRefused) {
  FakeTree tree;
  const std::string path = tree.Path("planted");
  std::string whyNot;
  ASSERT_TRUE(testing::Plant(Planted::kFifo, path, &whyNot)) << whyNot;
  // With a reader the open itself succeeds; only the type check keeps the program from writing.
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenRegularFile(path.c_str(), O_WRONLY | O_TRUNC), -1);
  EXPECT_EQ(errno, ENXIO);
  char byte;
  // A non-blocking read of an empty FIFO gives 0 when no writer has it open; a descriptor left
  // behind by the refused open would give -1 with EAGAIN instead.
  EXPECT_EQ(read(reader, &byte, 1), 0);  // the writer went without writing a byte
  close(reader);
}

TEST(RegularFile, RegularFilesOpenAsAskedAndTruncateOnlyWhenAsked) {
  FakeTree tree;
  tree.Write("kept.txt", "contents");
  tree.Write("emptied.txt", "contents");
  int kept = OpenRegularFile(tree.Path("kept.txt").c_str(), O_WRONLY | O_APPEND);
  int emptied = OpenRegularFile(tree.Path("emptied.txt").c_str(), O_WRONLY | O_TRUNC);
  int created = OpenRegularFile(tree.Path("new.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(kept, 0);
  ASSERT_GE(emptied, 0);
  ASSERT_GE(created, 0);
  EXPECT_EQ(write(kept, "+", 1), 1);
  EXPECT_EQ(write(created, "new", 3), 3);
  // Close-on-exec is set although the flags above did not ask for it.
  EXPECT_NE(fcntl(kept, F_GETFD) & FD_CLOEXEC, 0);
  for (int fd : {kept, emptied, created}) close(fd);
  EXPECT_EQ(FileBytes(tree.Path("kept.txt")), "contents+");
  EXPECT_EQ(FileBytes(tree.Path("emptied.txt")), "");
  EXPECT_EQ(FileBytes(tree.Path("new.txt")), "new");
  EXPECT_EQ(OpenRegularFile(tree.Path("missing.txt").c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
}

// A second name of a file the user cannot write, planted under one of the program's names: it may
// be read, but nothing writes or empties the file through it.
TEST(RegularFile, AFileOfMoreThanOneLinkOpensOnlyForReading) {
  FakeTree tree;
  tree.Write("outside.txt", "contents");
  const std::string planted = tree.Path("planted.log");
  ASSERT_EQ(link(tree.Path("outside.txt").c_str(), planted.c_str()), 0);
  // O_TRUNC alone has the access mode of O_RDONLY, yet it is refused like a write because it would
  // empty the file.
  const struct {
    const char* what;
    int flags;
    int error;  // 0: opens
  } opens[] = {{"read", O_RDONLY, 0},
               {"write", O_WRONLY, EMLINK},
               {"read and write", O_RDWR | O_CREAT, EMLINK},
               {"truncate only", O_TRUNC, EMLINK},
               {"write and truncate", O_WRONLY | O_CREAT | O_TRUNC, EMLINK},
               {"append", O_WRONLY | O_CREAT | O_APPEND, EMLINK}};
  for (const auto& o : opens) {
    errno = 0;
    int fd = OpenRegularFile(planted.c_str(), o.flags);
    const int error = errno;
    if (o.error == 0) {
      EXPECT_GE(fd, 0) << o.what;
      // The zeroed 16 bytes leave a terminator after the 8 bytes of "contents", which EXPECT_STREQ
      // needs.
      char text[16] = {};
      EXPECT_EQ(read(fd, text, sizeof text), 8) << o.what;
      EXPECT_STREQ(text, "contents");
    } else {
      EXPECT_EQ(fd, -1) << o.what;
      EXPECT_EQ(error, o.error) << o.what;
    }
    if (fd >= 0) close(fd);
    // Both names lead to one inode, so a write or truncation through planted.log would show up
    // here.
    EXPECT_EQ(FileBytes(tree.Path("outside.txt")), "contents") << o.what;
  }
  // Once the other name is gone, the file has one link and opens for writing as any other.
  ASSERT_EQ(unlink(tree.Path("outside.txt").c_str()), 0);
  int fd = OpenRegularFile(planted.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "+", 1), 1);
  close(fd);
  EXPECT_EQ(FileBytes(planted), "contents+");
}

TEST(RegularFile, ReadsWholeFilesUpToTheBound) {
  FakeTree tree;
  tree.Write("exact.txt", std::string(100000, 'a'));
  tree.Write("larger.txt", std::string(100001, 'a'));
  tree.Write("empty.txt", "");
  std::string text = "before";
  EXPECT_TRUE(ReadRegularFile(tree.Path("exact.txt").c_str(), 100000, &text));
  EXPECT_EQ(text, std::string(100000, 'a'));
  EXPECT_TRUE(ReadRegularFile(tree.Path("empty.txt").c_str(), 100000, &text));
  EXPECT_EQ(text, "");
  // A refused read leaves the caller's string as it was: 100001 bytes against a bound of 100000
  // fails with EFBIG, and the text is not replaced by a cut-off copy.
  text = "kept";
  EXPECT_FALSE(ReadRegularFile(tree.Path("larger.txt").c_str(), 100000, &text));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_EQ(text, "kept");

  // Neither a link to a device nor a device itself is read.
  std::string whyNot;
  if (!testing::Plant(Planted::kDeviceLink, tree.Path("device"), &whyNot)) {
    if (testing::IsRoot()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  EXPECT_FALSE(ReadRegularFile(tree.Path("device").c_str(), 100000, &text));
  EXPECT_EQ(errno, ELOOP);
  // The device that the planted link points to lies beside it under this name.
  EXPECT_FALSE(ReadRegularFile(tree.Path("device.device").c_str(), 100000, &text));
  EXPECT_EQ(errno, ENXIO);
}

}  // namespace
}  // namespace vesk
