#include "platform/folderlock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "drive/faketree.h"
#include "support/processes.h"

namespace vesk {
namespace {

using Result = FolderLock::Result;

TEST(FolderLock, AFolderHeldByAnotherProcessIsRefusedAnotherFolderIsNot) {
  testing::FakeTree tree;
  tree.Folder("a");
  tree.Folder("b");
  FolderLock lock;
  {
    testing::FolderHolder other(tree.Path("a"));
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(lock.Take(tree.Path("a").c_str()), Result::kHeldElsewhere);
    EXPECT_EQ(lock.Descriptor(), -1);
    EXPECT_EQ(lock.Take(tree.Path("b").c_str()), Result::kHeld);
  }
  // The other process has ended, and with it its hold.
  EXPECT_EQ(lock.Take(tree.Path("a").c_str()), Result::kHeld);
  // A process the program starts (a browser) must not keep the folder held after the program ends.
  ASSERT_GE(lock.Descriptor(), 0);
  EXPECT_TRUE(fcntl(lock.Descriptor(), F_GETFD) & FD_CLOEXEC);
  testing::FolderHolder late(tree.Path("a"));
  EXPECT_FALSE(late.Held());
  EXPECT_EQ(FolderLock().Take(tree.Path("missing").c_str()), Result::kUnavailable);
}

}  // namespace
}  // namespace vesk
