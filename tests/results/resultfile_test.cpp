/*
 * Checks result files from both sides: writing through CreateCollection, Put and then Close or
 * Discard, and reading through OpenCollection. Expected bytes are spelled out or built by the
 * Image and Record helpers, which share no code with the writer, so an error made alike in writing
 * and reading cannot cancel itself out. Records go to a temporary file beside the target, and
 * Close seals it and gives it the final name. Many tests therefore also compare the folder's
 * names, to catch a leftover or a file that appears too early.
 */
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "results/collection.h"
#include "results/readback.h"
#include "results/tempfolder.h"

namespace vesk {
namespace {

using testing::Bytes;
using testing::Image;
using testing::Record;
using testing::TempFolder;

using testing::Collection;
using testing::Keys;

// Bytes counting up from first, wrapping after 255, so a copy that starts or stops at the wrong
// place is visible.
Bytes Sequence(size_t count, uint8_t first = 0) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(first + i);
  return bytes;
}

TEST(ResultFile, IsWrittenExactlyToTheByte) {
  TempFolder folder;
  std::string path = folder.File("golden.vkr");
  Collection file(CreateCollection(path.c_str()));
  ASSERT_TRUE(file);
  Bytes binary = Sequence(32);
  const uint8_t four[] = {0xAA, 0xBB, 0xCC, 0xDD};
  EXPECT_EQ(file->Put("K", "hello!", 32, binary.data()), 1);
  EXPECT_EQ(file->Put("K", nullptr, 4, four), 1);
  // An empty text is stored as its NUL, with text length 1, while the null text above has length
  // 0. Readers can tell the two apart.
  EXPECT_EQ(file->Put("Z", "", 0, nullptr), 1);
  EXPECT_EQ(file->Close(), 1);

  // Numbers are little-endian. A record's length includes its own 16-byte header: 16 + 2 + 7 + 32
  // = 57 for the first, then 22 and 19. With the 16-byte file header this gives the 114 in the
  // length field. The CRC covers the bytes from that field to the end.
  const Bytes expected = {
      'V',  'E',  'S',  'K', 0x1A, 0,  0,  0,  0x9E, 0xA1, 0x3C, 0xCC, 114, 0,  0,  0,  // magic, CRC, length
      57,   0,    0,    0,   2,    0,  0,  0,  7,    0,    0,    0,    32,  0,  0,  0,  'K', 0, 'h',
      'e',  'l',  'l',  'o', '!',  0,                                                    //
      0,    1,    2,    3,   4,    5,  6,  7,  8,    9,    10,   11,   12,  13, 14, 15,  //
      16,   17,   18,   19,  20,   21, 22, 23, 24,   25,   26,   27,   28,  29, 30, 31,  //
      22,   0,    0,    0,   2,    0,  0,  0,  0,    0,    0,    0,    4,   0,  0,  0,  'K', 0, 0xAA,
      0xBB, 0xCC, 0xDD,  //
      19,   0,    0,    0,   2,    0,  0,  0,  1,    0,    0,    0,    0,   0,  0,  0,  'Z', 0, 0};
  EXPECT_EQ(folder.Read("golden.vkr"), expected);
  EXPECT_EQ(folder.Names(), std::set<std::string>{"golden.vkr"});
}

TEST(ResultFile, WithoutRecordsIsSixteenBytes) {
  TempFolder folder;
  CreateCollection(folder.File("empty.vkr").c_str()).reset();  // the destructor seals it
  // With no records the length is 16, and the CRC covers just the four bytes of the length field.
  EXPECT_EQ(folder.Read("empty.vkr"),
            (Bytes{'V', 'E', 'S', 'K', 0x1A, 0, 0, 0, 0x83, 0x88, 0x5D, 0x71, 0x10, 0, 0, 0}));
  Collection file(OpenCollection(folder.File("empty.vkr").c_str()));
  ASSERT_TRUE(file);
  EXPECT_TRUE(Keys(*file).empty());
}

TEST(ResultFile, ReadsBackWhatWasPutInPutOrder) {
  TempFolder folder;
  std::string path = folder.File("result.vkc");
  std::string longest(127, 'k');
  {
    // This scope must end before the file is opened for reading, because the destructor seals it
    // and gives it its name.
    Collection file(CreateCollection(path.c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Put(longest.c_str(), "long", 0, nullptr), 1);
    // 127 characters is the longest key taken. A refused Put leaves the file usable, and the key
    // list read below shows no trace of it.
    EXPECT_EQ(file->Put(std::string(128, 'k').c_str(), "too long", 0, nullptr), 0);
    EXPECT_EQ(file->Put(nullptr, "no key", 0, nullptr), 0);
    EXPECT_EQ(file->Put("DUP", "first", 0, nullptr), 1);
    EXPECT_EQ(file->Put("DUP", "second", 0, nullptr), 1);
    // An empty key is a valid key, unlike a null one, and can be looked up later.
    EXPECT_EQ(file->Put("", "empty key", 0, nullptr), 1);
    uint32_t length = 0;
    EXPECT_EQ(file->Get("DUP", &length, nullptr, &length, nullptr), 0);  // write mode
    char key[kKeyBufferSize] = "unchanged";
    EXPECT_EQ(file->FirstKey(key), 0);
  }
  Collection file(OpenCollection(path.c_str()));
  ASSERT_TRUE(file);
  // A single result counts as one entry, and Select answers 1 even for an index beyond it.
  EXPECT_EQ(file->Count(), 1u);
  EXPECT_EQ(file->Select(5), 1);
  EXPECT_EQ(file->Put("NEW", "read mode", 0, nullptr), 0);
  // Both DUP records are listed: Put adds a record and does not replace an earlier one with the
  // same key.
  EXPECT_EQ(Keys(*file), (std::vector<std::string>{longest, "DUP", "DUP", ""}));
  char key[kKeyBufferSize];
  EXPECT_EQ(file->NextKey(key), 0);  // still at the end
  char text[16] = {};
  uint32_t textLength = sizeof text, binaryLength = 0;
  EXPECT_EQ(file->Get(longest.c_str(), &textLength, text, &binaryLength, nullptr), 1);
  EXPECT_STREQ(text, "long");
  // Get has overwritten the length with the 5 bytes of "long" and its NUL. Left so, it would cut
  // "empty key" to "empty".
  textLength = sizeof text;
  EXPECT_EQ(file->Get("", &textLength, text, &binaryLength, nullptr), 1);
  EXPECT_STREQ(text, "empty key");
}

// A newly opened file stands before its first record, so a loop may start with NextKey and skip
// nothing.
TEST(ResultFile, NextKeyRightAfterOpenGivesTheFirstKey) {
  TempFolder folder;
  Collection file(OpenCollection(folder.Write("a.vkr", Image({Record("A"), Record("B")})).c_str()));
  ASSERT_TRUE(file);
  char key[kKeyBufferSize];
  ASSERT_EQ(file->NextKey(key), 1);
  EXPECT_STREQ(key, "A");
}

// The lengths work both ways: in, the room the caller has; out, the size stored. With room for 4,
// "hello!" gives "hell" without a NUL and reports 7, so a caller must compare the two before using
// the text as a string. A part the record lacks leaves its length as passed in, so an unchanged
// length does not prove that something was copied.
TEST(ResultFile, GetCopiesOrMeasuresByTheCallersLengths) {
  TempFolder folder;
  Bytes binary = Sequence(32);
  std::string path = folder.Write(
      "get.vkr", Image({Record("K", "hello!", binary), Record("T", "text"),
                        Record("B", nullptr, Sequence(4, 9)), Record("D", "first"), Record("D", "second")}));
  Collection file(OpenCollection(path.c_str()));
  ASSERT_TRUE(file);

  constexpr uint8_t kUntouched = 0xEE;
  struct Case {
    const char* what;
    const char* key;
    uint32_t textIn, binaryIn;
    int answer;
    uint32_t textOut, binaryOut;
    std::string textCopied;  // bytes expected at the start of the text buffer
    Bytes binaryCopied;
  } cases[] = {
      {"size query", "K", 0, 0, 1, 7, 32, "", {}},
      {"text cut short, no NUL", "K", 4, 0, 1, 7, 32, "hell", {}},
      {"buffers larger than the values", "K", 40, 40, 1, 7, 32, std::string("hello!\0", 7), binary},
      {"exact sizes", "K", 7, 32, 1, 7, 32, std::string("hello!\0", 7), binary},
      {"binary cut short", "K", 0, 3, 1, 7, 32, "", Sequence(3)},
      {"no binary stored: length kept", "T", 10, 4, 1, 5, 4, std::string("text\0", 5), {}},
      {"no text stored: length kept", "B", 4, 8, 1, 4, 4, "", Sequence(4, 9)},
      {"duplicated key: the first wins", "D", 20, 0, 1, 6, 0, std::string("first\0", 6), {}},
      {"missing key: nothing touched", "M", 5, 5, 0, 5, 5, "", {}},
      {"keys are case-sensitive", "k", 5, 5, 0, 5, 5, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char text[64];
    uint8_t bytes[64];
    // Both buffers are filled with a marker and are larger than the 40 bytes a case offers at
    // most, so a write past the expected end stays inside them and can be seen.
    std::memset(text, kUntouched, sizeof text);
    std::memset(bytes, kUntouched, sizeof bytes);
    uint32_t textLength = c.textIn, binaryLength = c.binaryIn;
    EXPECT_EQ(file->Get(c.key, &textLength, text, &binaryLength, bytes), c.answer);
    EXPECT_EQ(textLength, c.textOut);
    EXPECT_EQ(binaryLength, c.binaryOut);
    EXPECT_EQ(std::string(text, c.textCopied.size()), c.textCopied);
    // The byte just after the copied part must still be the marker; for "hell" that is text[4].
    // The cast matters where char is signed, since 0xEE would then compare as a negative number.
    EXPECT_EQ(uint8_t(text[c.textCopied.size()]), kUntouched);
    EXPECT_EQ(Bytes(bytes, bytes + c.binaryCopied.size()), c.binaryCopied);
    EXPECT_EQ(bytes[c.binaryCopied.size()], kUntouched);
  }
}

TEST(ResultFile, OnlyCloseReplacesThePreviousFile) {
  TempFolder folder;
  const Bytes previous = Image({Record("OLD", "previous run")});
  std::string path = folder.Write("temp.vkr", previous);

  Collection file(CreateCollection(path.c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Put("NEW", "this run", 0, nullptr), 1);
  // Until the seal the new file has a name of its own that no browser mask matches.
  EXPECT_EQ(folder.Read("temp.vkr"), previous);
  // The previous file and the one still being written.
  ASSERT_EQ(folder.Names().size(), 2u);
  for (const std::string& name : folder.Names()) {
    if (name == "temp.vkr") continue;
    // Letter case is ignored, so a temporary name ending in .VKR would fail too.
    for (const char* mask : {"*.vkr", "*.vkc", "*.vkl"})
      EXPECT_NE(fnmatch(mask, name.c_str(), FNM_CASEFOLD), 0) << name;
  }
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(file->Close(), 0);  // nothing open any more
  EXPECT_EQ(folder.Names(), std::set<std::string>{"temp.vkr"});
  Collection reopened(OpenCollection(path.c_str()));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(Keys(*reopened), std::vector<std::string>{"NEW"});
}

TEST(ResultFile, CloseThatKeepsAnExistingFileRefusesATakenName) {
  TempFolder folder;
  const Bytes previous = Image({Record("OLD", "previous run")});
  std::string taken = folder.Write("taken.vkc", previous);
  // A link to nothing still takes its name. A check that followed links would find no file and
  // think the name free.
  ASSERT_EQ(symlink("nowhere", folder.File("link.vkc").c_str()), 0);
  for (const std::string& path : {taken, folder.File("link.vkc")}) {
    // Creating succeeds although the name is taken; the refusal comes only at Close, after the
    // records were put.
    Collection file(CreateCollection(path.c_str(), ExistingFile::kKeep));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Put("NEW", "this run", 0, nullptr), 1);
    // Cleared so that the EEXIST below can only come from this Close.
    errno = 0;
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(errno, EEXIST) << path;
  }
  EXPECT_EQ(folder.Read("taken.vkc"), previous);
  // The refused Close has also removed its temporary file, and the link is still there.
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"taken.vkc", "link.vkc"}));

  Collection fresh(CreateCollection(folder.File("free.vkc").c_str(), ExistingFile::kKeep));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Put("NEW", "this run", 0, nullptr), 1);
  EXPECT_EQ(fresh->Close(), 1);
  Collection reopened(OpenCollection(folder.File("free.vkc").c_str()));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(Keys(*reopened), std::vector<std::string>{"NEW"});
  // The two taken names and free.vkc, with no temporary file beside them.
  EXPECT_EQ(folder.Names().size(), 3u);
}

TEST(ResultFile, DiscardLeavesThePreviousFileAndNothingElse) {
  TempFolder folder;
  const Bytes previous = Image({Record("OLD", "previous run")});
  std::string path = folder.Write("temp.vkr", previous);
  Collection file(CreateCollection(path.c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Put("NEW", "cancelled run", 0, nullptr), 1);
  EXPECT_EQ(file->Discard(), 1);
  // The destructor seals a file that is still open, so this checks that after Discard it has
  // nothing left to seal.
  file.reset();
  EXPECT_EQ(folder.Names(), std::set<std::string>{"temp.vkr"});
  EXPECT_EQ(folder.Read("temp.vkr"), previous);

  Collection fresh(CreateCollection(folder.File("fresh.vkr").c_str()));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->Discard(), 1);
  // The collection is still alive here, so it was Discard and not the destructor that removed the
  // temporary file. With no earlier file, the name fresh.vkr stays unused.
  EXPECT_EQ(folder.Names(), std::set<std::string>{"temp.vkr"});
}

TEST(ResultFile, APlantedLinkIsReplacedNotFollowed) {
  TempFolder folder;
  const Bytes victim = {'k', 'e', 'e', 'p'};
  folder.Write("victim", victim);
  // Writing through this link would overwrite the victim. Renaming a finished file onto the name
  // replaces the link itself.
  ASSERT_EQ(symlink(folder.File("victim").c_str(), folder.File("temp.vkr").c_str()), 0);
  Collection file(CreateCollection(folder.File("temp.vkr").c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Put("K", "v", 0, nullptr), 1);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_EQ(folder.Read("victim"), victim);
  struct stat status;
  // This has to be lstat: stat would follow a surviving link and report the victim, which is a
  // regular file as well.
  ASSERT_EQ(lstat(folder.File("temp.vkr").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST(ResultFile, CreateAndOpenRefuseWhatTheyCannotUse) {
  TempFolder folder;
  // The temporary file lies in the target's folder, so a missing folder already fails here and not
  // at Close.
  EXPECT_EQ(CreateCollection(folder.File("missing/folder.vkr").c_str()), nullptr);
  EXPECT_EQ(OpenCollection(folder.File("missing.vkr").c_str()), nullptr);
  // A failed rename (the path is a folder) fails Close and leaves no temporary file.
  ASSERT_EQ(mkdir(folder.File("taken.vkr").c_str(), 0700), 0);
  // The temporary file has a name of its own, so creating works even though a folder holds the
  // final name.
  Collection file(CreateCollection(folder.File("taken.vkr").c_str()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(folder.Names(), std::set<std::string>{"taken.vkr"});
}

}  // namespace
}  // namespace vesk
