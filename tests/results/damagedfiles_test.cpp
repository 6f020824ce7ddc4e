// Damaged and hostile files: each row says what Open, Select and Get answer. None may hang, crash or
// answer anything that lies outside the file, its length field or its library entry.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "results/collection.h"
#include "results/readback.h"
#include "results/tempfolder.h"

namespace vesk {
namespace {

using testing::Bytes;
using testing::Image;
using testing::Library;
using testing::RawRecord;
using testing::Record;
using testing::Set32;
using testing::TempFolder;

using testing::Collection;
using testing::Found;
using testing::Keys;

// What a size query answers for every listed key stays within the bytes of the file.
void ExpectLengthsWithin(I_VeskCollection& collection, size_t fileSize) {
  for (const std::string& key : Keys(collection)) {
    // Null buffers with zero lengths make Get report the sizes without copying anything.
    uint32_t textLength = 0, binaryLength = 0;
    ASSERT_EQ(collection.Get(key.c_str(), &textLength, nullptr, &binaryLength, nullptr), 1) << key;
    // The sum is taken in 64 bits: 0x80000000 + 0x80000006 would wrap to 6 in 32 bits and pass as
    // a small length.
    EXPECT_LE(uint64_t(textLength) + binaryLength, fileSize) << key;
  }
}

// Works on its own copy, so the caller's intact image can serve for further rows. The default mask
// flips a single bit; at must lie inside the bytes.
Bytes Changed(Bytes bytes, size_t at, uint8_t mask = 0x01) {
  bytes[at] ^= mask;
  return bytes;
}

// Stores both header fields as given, the length at 12 and the CRC at 8. The CRC is not computed
// here, so the caller decides whether it matches.
Bytes WithLength(Bytes bytes, uint32_t length, uint32_t crc) {
  Set32(bytes, 12, length);
  Set32(bytes, 8, crc);
  return bytes;
}

// The header of the first part stays as it is, so the tail lies behind the length field and
// outside the CRC.
Bytes Concat(Bytes bytes, const Bytes& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// A good record "A", then the record under test, then a good record "Z" behind it.
Bytes AroundMiddle(const Bytes& middle) {
  // Image seals the file around the middle record as it stands, so a malformed one still has a
  // matching CRC and gets as far as the record checks.
  return Image({Record("A", "one"), middle, Record("Z", "end")});
}

// Damage to the header or the CRC keeps a file from opening. A malformed record under a good CRC
// lets it open but ends the walk there, so "A" is found while "K" and the good "Z" behind it are
// not. In the row whose sum wraps, 16 + 2 + 0x80000000 + 0x80000006 comes to 24 in 32 bits, just
// the record length it claims.
TEST(DamagedResultFile, EveryRowAnswersWithinTheFile) {
  const Bytes intact = AroundMiddle(Record("K", "mid", {1, 2, 3}));
  // The CRC covers the bytes from offset 12 up to the length. A length of 12 leaves none, whose
  // CRC is 0, and 8 gives 8 - 12, which wraps to 0xFFFFFFFC; neither may open.
  const uint32_t size = uint32_t(intact.size());
  const std::vector<std::string> onlyA = {"A"};
  struct Row {
    const char* what;
    Bytes bytes;
    bool opens;
    std::vector<std::string> keys;
    std::array<int, 3> found;  // Get of "A", "K", "Z"
  } rows[] = {
      {"intact", intact, true, {"A", "K", "Z"}, {1, 1, 1}},
      {"bad magic", Changed(intact, 3), false, {}, {}},
      {"flipped CRC byte", Changed(intact, 9), false, {}, {}},
      {"flipped record byte", Changed(intact, 30), false, {}, {}},
      {"truncated", Bytes(intact.begin(), intact.end() - 1), false, {}, {}},
      {"unsealed", WithLength(intact, 0, 0), false, {}, {}},
      {"length 12, CRC of nothing", WithLength(intact, 12, 0), false, {}, {}},
      {"length 8, which would wrap", WithLength(intact, 8, 0), false, {}, {}},
      {"length beyond the file",
       WithLength(intact, size + 4, testing::Crc(intact.data() + 12, size - 12)),
       false,
       {},
       {}},
      {"records behind the length field",
       Concat(Image({Record("A", "one")}), Record("K", "uncovered")),
       true,
       onlyA,
       {1, 0, 0}},
      {"key length 0", AroundMiddle(RawRecord(18, "K", 0, "", 0, {}, 0)), true, onlyA, {1, 0, 0}},
      {"key length 129",
       AroundMiddle(RawRecord(16 + 129, std::string(128, 'K') + '\0', 129, "", 0, {}, 0)),
       true,
       onlyA,
       {1, 0, 0}},
      {"key without NUL", AroundMiddle(RawRecord(19, "KKK", 3, "", 0, {}, 0)), true, onlyA, {1, 0, 0}},
      {"NUL inside the key",
       AroundMiddle(RawRecord(20, std::string("K\0X\0", 4), 4, "", 0, {}, 0)),
       true,
       onlyA,
       {1, 0, 0}},
      {"record length below 16",
       AroundMiddle(RawRecord(0, std::string("K\0", 2), 2, "", 0, {}, 0)),
       true,
       onlyA,
       {1, 0, 0}},
      {"record length below its parts",
       AroundMiddle(RawRecord(18, std::string("K\0", 2), 2, std::string("mid\0", 4), 4, {}, 0)),
       true,
       onlyA,
       {1, 0, 0}},
      {"record past the end",
       AroundMiddle(RawRecord(1000, std::string("K\0", 2), 2, "", 0, {}, 0)),
       true,
       onlyA,
       {1, 0, 0}},
      {"text past the end",
       AroundMiddle(RawRecord(1018, std::string("K\0", 2), 2, "mid", 1000, {}, 0)),
       true,
       onlyA,
       {1, 0, 0}},
      {"record length that wraps the offset",
       AroundMiddle(RawRecord(0xFFFFFFF0u, std::string("K\0", 2), 2, "", 0, {}, 0)),
       true,
       onlyA,
       {1, 0, 0}},
      {"lengths whose sum wraps in 32 bits",
       AroundMiddle(
           RawRecord(24, std::string("K\0", 2), 2, "", 0x80000000u, {1, 2, 3, 4, 5, 6}, 0x80000006u)),
       true,
       onlyA,
       {1, 0, 0}},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Collection file(OpenCollection(folder.Write("damaged.vkr", row.bytes).c_str()));
    ASSERT_EQ(bool(file), row.opens);
    if (!file) continue;
    // A plain result file answers like a library with one entry, so index 0 selects.
    EXPECT_EQ(file->Select(0), 1);
    EXPECT_EQ(Keys(*file), row.keys);
    EXPECT_EQ((std::array<int, 3>{Found(*file, "A"), Found(*file, "K"), Found(*file, "Z")}), row.found);
    ExpectLengthsWithin(*file, row.bytes.size());
  }
}

TEST(DamagedResultLibrary, EveryRowAnswersWithinItsEntry) {
  const std::vector<Bytes> entries = {Image({Record("E0", "zero")}), Image({Record("E1", "one")}),
                                      Image({Record("E2", "two")})};
  const Bytes intact = Library(entries);
  const uint32_t size = uint32_t(intact.size());
  // 24 is the library header: 8 bytes of magic, 4 of count and three offsets of 4 bytes each.
  const uint32_t second = uint32_t(24 + entries[0].size());  // where entry 1 starts
  // Offset 1 is stored at 12 + 4 = 16. With 0xFFFFFFF8, adding the 16 bytes of an image header
  // wraps to 8, which looks like a place inside the file; size - 8 leaves half a header.
  auto withOffset1 = [&](uint32_t offset) {
    Bytes bytes = intact;
    Set32(bytes, 16, offset);
    return bytes;
  };
  // A count of 0x40000003 times 4 bytes is 0x10000000C, which 32 bits cut to 12, the size of the
  // real table of three offsets.
  auto withCount = [&](uint32_t count) {
    Bytes bytes = intact;
    Set32(bytes, 8, count);
    return bytes;
  };
  // Changes entry 1's own header, with the CRC at 8 and the length at 12 from where the entry
  // starts.
  auto withLength1 = [&](uint32_t length, uint32_t crc) {
    Bytes bytes = intact;
    Set32(bytes, second + 8, crc);
    Set32(bytes, second + 12, length);
    return bytes;
  };
  // Entry 1's last record claims bytes behind the entry's end, which belong to entry 2.
  const Bytes overreaching = Library(
      {entries[0], Image({Record("E1", "one"), RawRecord(60, std::string("X\0", 2), 2, "", 0, {}, 0)}),
       entries[2]});

  // Damage to entry 0 fails the whole library, since that entry must be good for Open to succeed.
  // Damage to entry 1 costs that entry alone. The overreaching record sits under a matching CRC,
  // so its entry selects, but the key "X" must not be listed.
  struct Row {
    const char* what;
    Bytes bytes;
    bool opens;
    std::array<int, 3> selected;
  } rows[] = {
      {"intact", intact, true, {1, 1, 1}},
      {"bad magic", Changed(intact, 6), false, {}},
      {"too short for the count", Bytes(intact.begin(), intact.begin() + 10), false, {}},
      {"no entries", withCount(0), false, {}},
      {"count beyond the file", withCount(1000), false, {}},
      {"count whose table size wraps in 32 bits", withCount(0x40000003u), false, {}},
      {"first entry damaged", Changed(intact, 30), false, {}},
      {"entry 1 changed", Changed(intact, second + 20), true, {1, 0, 1}},
      {"entry 1 offset beyond the file", withOffset1(size + 100), true, {1, 0, 1}},
      {"entry 1 offset that wraps", withOffset1(0xFFFFFFF8u), true, {1, 0, 1}},
      {"entry 1 header cut by the end", withOffset1(size - 8), true, {1, 0, 1}},
      {"entry 1 at the library header", withOffset1(0), true, {1, 0, 1}},
      {"entry 1 length beyond the file", withLength1(size, 0), true, {1, 0, 1}},
      {"entry 1 length 12, CRC of nothing", withLength1(12, 0), true, {1, 0, 1}},
      {"entry 1 record reaching into entry 2", overreaching, true, {1, 1, 1}},
  };
  TempFolder folder;
  const char* ownKeys[] = {"E0", "E1", "E2"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Collection library(OpenCollection(folder.Write("damaged.vkl", row.bytes).c_str()));
    ASSERT_EQ(bool(library), row.opens);
    if (!library) continue;
    // Count tells the slots in the offset table, so a damaged entry is still counted.
    EXPECT_EQ(library->Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // In these rows a Select can fail for entry 1 alone, right after entry 0 was selected.
      // Finding "E0" then would mean that the earlier entry had stayed current.
      ASSERT_EQ(library->Select(i), row.selected[i]);
      if (!row.selected[i]) {
        // No entry is current until a Select succeeds.
        EXPECT_EQ(Found(*library, "E0"), 0);
        EXPECT_TRUE(Keys(*library).empty());
        continue;
      }
      // Entries are independent: each finds its own key only, and its keys end at its end.
      for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(Found(*library, ownKeys[j]), i == j ? 1 : 0);
      EXPECT_EQ(Keys(*library), std::vector<std::string>{ownKeys[i]});
      ExpectLengthsWithin(*library, entries[i].size());
    }
    // One past the last index is refused, whatever the state of the entries.
    EXPECT_EQ(library->Select(3), 0);
  }
}

}  // namespace
}  // namespace vesk
