/*
 * Checks that TextFile turns each line feed into CR LF, and that it truncates or appends as its
 * mode says. One object can be opened again after Close. A failed Open leaves its errno in
 * error(), and a Write after it fails as well.
 */
#include "platform/textfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "drive/faketree.h"
#include "support/filebytes.h"

namespace vesk {
namespace {

using testing::FakeTree;
using testing::FileBytes;

TEST(TextFile, WritesLineEndsAsCrLfAndTruncatesOrAppends) {
  FakeTree tree;
  tree.Write("a.txt", "old contents");
  TextFile file;
  ASSERT_TRUE(file.Open(tree.Path("a.txt").c_str(), TextFile::Mode::kTruncate));
  EXPECT_TRUE(file.Write("one\ntwo\n\n"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(FileBytes(tree.Path("a.txt")), "one\r\ntwo\r\n\r\n");

  ASSERT_TRUE(file.Open(tree.Path("a.txt").c_str(), TextFile::Mode::kAppend));
  EXPECT_TRUE(file.Write("three\n"));
  file.Close();
  EXPECT_EQ(FileBytes(tree.Path("a.txt")), "one\r\ntwo\r\n\r\nthree\r\n");
}

TEST(TextFile, LongTextIsWrittenWhole) {
  FakeTree tree;
  std::string text;
  // Every index divisible by 7 is a line feed, 715 of the 5000 characters, so the file must grow
  // to 5715 bytes.
  for (int i = 0; i < 5000; ++i) text += (i % 7 == 0) ? '\n' : char('a' + i % 26);
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TextFile file;
  ASSERT_TRUE(file.Open(tree.Path("long.txt").c_str(), TextFile::Mode::kTruncate));
  EXPECT_TRUE(file.Write(text));
  file.Close();
  EXPECT_EQ(FileBytes(tree.Path("long.txt")), expected);
}

TEST(TextFile, NeverFollowsASymbolicLinkAndKeepsTheErrno) {
  FakeTree tree;
  tree.Write("target.txt", "precious");
  tree.Link("planted.txt", tree.Path("target.txt"));
  // Both modes are tried, since truncating through the link would empty the target and appending
  // would add to it.
  for (TextFile::Mode mode : {TextFile::Mode::kTruncate, TextFile::Mode::kAppend}) {
    TextFile file;
    EXPECT_FALSE(file.Open(tree.Path("planted.txt").c_str(), mode));
    EXPECT_EQ(file.error(), ELOOP);
    EXPECT_FALSE(file.Write("x\n"));
  }
  EXPECT_EQ(FileBytes(tree.Path("target.txt")), "precious");

  TextFile file;
  EXPECT_FALSE(file.Open(tree.Path("no/such/folder.txt").c_str(), TextFile::Mode::kTruncate));
  EXPECT_EQ(file.error(), ENOENT);
}

}  // namespace
}  // namespace vesk
