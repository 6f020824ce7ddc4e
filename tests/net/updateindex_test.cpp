/*
 * Checks how an index file is read: its first line is a version, the lines after it are library
 * names. The Read helper drains one UpdateIndex into a Listed value, and the parsing test does
 * that twice on one open object, so asking for the version must also rewind. The other tests cover
 * which kinds of file may be opened, how long an index name may get and how a name becomes a URL.
 * Tests that need files make them in a working directory of their own, under relative names.
 */
#include "net/updateindex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/workdir.h"

namespace vesk {
namespace {

using testing::WorkingDirectory;

struct Listed {
  std::string version;
  std::vector<std::string> names;
};

// The version has to be asked for first: that call goes back to the start of the file, and
// NextLibrary then continues behind the first line until it returns false.
Listed Read(UpdateIndex& index) {
  Listed listed{index.ReadNewestVersion(), {}};
  std::string name;
  while (index.NextLibrary(&name)) listed.names.push_back(name);
  return listed;
}

TEST(UpdateIndex, LinesVersionAndLibraryNames) {
  // The version keeps at most 127 bytes, and the rest of a longer first line is read as if it were
  // a name: 200 bytes give a version of 127 and a name of 73.
  const std::string v200(200, 'v');
  // A later line is read in pieces of at most 1023 bytes. The first piece is no listed name, but
  // the remaining 1100 - 1023 = 77 bytes are.
  const std::string n1100(1100, 'n');
  // The longest name that is still listed; the same name with one more byte, 256 in all, is
  // dropped.
  const std::string n255(255, 'n');
  const struct {
    const char* name;
    std::string content;
    std::string version;
    std::vector<std::string> names;
  } cases[] = {
      {"line 1 only", "3.0.2.0\r\n", "3.0.2.0", {}},
      {"empty file", "", "", {}},
      {"skipped lines",
       "3.0.2.0\r\n;comment.vkl\r\n\r\n\tlib.vkl\r\n\xB8\xFC.vkl\r\n   \r\nlast.vkl\r\n",
       "3.0.2.0",
       {"   ", "last.vkl"}},
      {"text ends at a control or non-ASCII byte",
       "v1\tnote\r\nx.vkl\tnote\r\ny.vkl\xB8\xFC\r\nz.vkl\x7F\r\n",
       "v1",
       {"x.vkl", "y.vkl", "z.vkl\x7F"}},
      {"trailing spaces and a name twice",
       "v\r\nlib.vkl  \r\na.vkl\r\na.vkl\r\n",
       "v",
       {"lib.vkl  ", "a.vkl", "a.vkl"}},
      {"line ends without CR and a last line without one", "v\na.vkl\nb.vkl", "v", {"a.vkl", "b.vkl"}},
      {"200-byte first line", v200 + "\r\n", v200.substr(0, 127), {v200.substr(127)}},
      {"1100-byte line: a 1023-byte piece, then the rest",
       "v\r\n" + n1100 + "\r\n",
       "v",
       {n1100.substr(1023)}},
      {"names that are not plain",
       "v\r\na\\b.vkl\r\na/b.vkl\r\nc:x.vkl\r\n.hidden.vkl\r\n..\r\n" + n255 + "n\r\n" + n255 + "\r\n",
       "v",
       {n255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingDirectory folder;
    WorkingDirectory::Write("index", c.content);
    UpdateIndex index;
    ASSERT_TRUE(index.Open("index"));
    Listed first = Read(index);
    EXPECT_EQ(first.version, c.version);
    EXPECT_EQ(first.names, c.names);
    // The index is still open and was read to its end, so this pass fails if any position or
    // partial line is left over from the first one.
    Listed again = Read(index);
    EXPECT_EQ(again.version, c.version) << "read again from the start";
    EXPECT_EQ(again.names, c.names);
  }
}

TEST(UpdateIndex, OpensOnlyARegularFile) {
  WorkingDirectory folder;
  WorkingDirectory::Write("index", "v\r\n");
  // The link leads to a regular file that opens under its own name, so a refusal can only come
  // from the link itself.
  ASSERT_EQ(symlink("index", "link"), 0);
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  ASSERT_EQ(mkdir("folder", 0700), 0);
  UpdateIndex index;
  EXPECT_TRUE(index.Open("index"));
  for (const char* other : {"link", "fifo", "folder", "missing"}) {
    EXPECT_FALSE(index.Open(other)) << other;
    EXPECT_FALSE(LibraryPresent(other)) << other << " counts as missing";
  }
  EXPECT_TRUE(LibraryPresent("index"));
}

TEST(UpdateIndex, IndexNameIsRefusedNotCut) {
  std::string name;
  ASSERT_TRUE(UpdateIndexName("3.0.1.0", &name));
  EXPECT_EQ(name,
            "\xB8\xFC\xD0\xC2"
            "3.0.1.0");
  // The prefix takes 4 bytes, so 123 digits give 127 bytes, the longest name accepted.
  EXPECT_TRUE(UpdateIndexName(std::string(123, '9'), &name));
  EXPECT_EQ(name.size(), 127u);
  // One digit more would make 128 bytes. The call must then fail and leave the caller's string as
  // it was, not hand out a shortened name that could match another file.
  name = "unchanged";
  EXPECT_FALSE(UpdateIndexName(std::string(124, '9'), &name));
  EXPECT_EQ(name, "unchanged");
}

TEST(UpdateIndex, WebFolderUrlEncodesEveryByteOutsideThePlainOnes) {
  const struct {
    std::string name;
    const char* url;
  } cases[] = {
      {"lib.vkl", "http://host:8/vesk/lib.vkl"},
      {"a-._~!$&'()*+,;=Z9", "http://host:8/vesk/a-._~!$&'()*+,;=Z9"},
      {"a b#c?d%e@f\"g.vkl", "http://host:8/vesk/a%20b%23c%3Fd%25e%40f%22g.vkl"},
      {"\xB8\xFC\xD0\xC2"
       "3.0",
       "http://host:8/vesk/%B8%FC%D0%C23.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(WebFolderUrl("host:8", c.name), c.url) << c.name;
}

}  // namespace
}  // namespace vesk
