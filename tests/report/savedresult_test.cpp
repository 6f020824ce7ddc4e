/*
 * Writes saved copies of a result with WriteSavedResult and reads them back record by record. The
 * expected list is built in the order the copy must have: the source's records, then what the user
 * said, then the processor's two records. Whole lists are compared, so a record that is lost,
 * added or out of place fails a test. File names are relative, so the WorkingDirectory of a test
 * has to be made before its first write and outlive its last read.
 */
#include "report/savedresult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "report/resultsummary.h"
#include "results/resultkeys.h"
#include "support/memorycollection.h"
#include "support/resultblocks.h"
#include "support/resultfixture.h"
#include "support/workdir.h"
#include "views/savedrecords.h"

namespace vesk {
namespace {

using testing::Block;
using testing::MemoryCollection;
using testing::ReadRecords;
using testing::ResultFixture;
using testing::StoredRecord;
using testing::WorkingDirectory;

// The ID bytes count up from 1, so a shifted, shortened or zeroed copy differs from the expected
// block.
ProcessorFigures Figures() {
  ProcessorFigures figures;
  for (uint32_t i = 0; i < kCpuIdBytes; ++i) figures.cpuId[i] = uint8_t(i + 1);
  figures.mhz = 2400;
  return figures;
}

// The binary part of a record that stores a single 32-bit number.
Block Number(uint32_t value) {
  Block block;
  testing::Put32(block, value);
  return block;
}

// What the copy must end with, the ID before the frequency. The 2400 repeats the mhz set in
// Figures(), so the two have to change together.
std::vector<StoredRecord> ProcessorRecords() {
  ProcessorFigures figures = Figures();
  return {{kCpuIdKey, std::nullopt, Block(figures.cpuId, figures.cpuId + kCpuIdBytes)},
          {kCpuFrequencyKey, std::nullopt, Number(2400)}};
}

TEST(SavedResult, CopiesTheSourceInOrderThenAddsWhatTheUserSaid) {
  WorkingDirectory folder;
  // Two edge records: a text that is present but empty, and a binary with no text at all. The copy
  // must keep them apart.
  const ResultFixture fixture = ResultFixture().WithText("EMPTYTEXT", "").WithNumber("ONLYBINARY", 7);
  ASSERT_TRUE(fixture.Write("source.vkr"));
  std::unique_ptr<I_VeskCollection> source(OpenCollection("source.vkr"));
  ASSERT_TRUE(source);
  // A controller text that contains this hint counts as not said, wherever in the text it stands:
  // "my " + hint + " card" stores no controller record.
  const std::string hint = "在此输入";

  // The user list holds the records expected between the source's and the processor's. A bus of 0
  // and an empty text add none.
  const struct Case {
    const char* name;
    UserDetails details;
    std::vector<StoredRecord> user;
  } cases[] = {
      {"nothing said", {0, "", hint + "或从列表中选择 ->", "", ""}, {}},
      {"everything said",
       {10, "Cpu X", "Ctl Y", "line 1\r\nline 2", "notes"},
       {{kUserBusKey, std::nullopt, Number(10)},
        {kUserProcessorKey, "Cpu X", {}},
        {kUserControllerKey, "Ctl Y", {}},
        {kUserSystemKey, "line 1\r\nline 2", {}},
        {kUserNotesKey, "notes", {}}}},
      {"hint typed inside the controller",
       {1, "", "my " + hint + " card", "", "n"},
       {{kUserBusKey, std::nullopt, Number(1)}, {kUserNotesKey, "n", {}}}},
      {"empty controller", {0, "P", "", "", ""}, {{kUserProcessorKey, "P", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes the same name, so from the second one on a file is already there to be
    // replaced.
    ASSERT_TRUE(WriteSavedResult(source.get(), "saved.vkc", c.details, Figures(), ExistingFile::kReplace));
    std::vector<StoredRecord> expected = ReadRecords("source.vkr");
    // Without this check, a source that read back short would shorten the expected list too, and a
    // copy with the same loss would pass.
    ASSERT_EQ(expected.size(), fixture.records.size());
    expected.insert(expected.end(), c.user.begin(), c.user.end());
    for (const StoredRecord& r : ProcessorRecords()) expected.push_back(r);
    EXPECT_EQ(ReadRecords("saved.vkc"), expected);
  }
}

// The full-width rates stored beside the read zones travel with them into the saved copy.
TEST(SavedResult, TheRatesCompanionTravelsWithItsRecord) {
  WorkingDirectory folder;
  // 6553600000 does not fit in 32 bits, so the zone holds the largest 32-bit value, 4294967295,
  // and just the companion record holds the real rate.
  const ResultFixture fixture =
      ResultFixture()
          .With(kReadKey, testing::ZoneBlock({{0, 4294967295u}}))
          .With(std::string(kReadKey) + ",RATES64", testing::Rates64Block({6553600000u}));
  ASSERT_TRUE(fixture.Write("source.vkr"));
  std::unique_ptr<I_VeskCollection> source(OpenCollection("source.vkr"));
  ASSERT_TRUE(source);
  ASSERT_TRUE(WriteSavedResult(source.get(), "saved.vkc", {}, Figures(), ExistingFile::kReplace));
  const std::vector<StoredRecord> saved = ReadRecords("saved.vkc");
  const std::vector<StoredRecord> original = ReadRecords("source.vkr");
  for (const char* key : {kReadKey, "VKCREAD,RATES64"}) {
    auto stored = [&](const std::vector<StoredRecord>& records) {
      return std::find_if(records.begin(), records.end(),
                          [&](const StoredRecord& r) { return r.key == key; });
    };
    // Has to stop the test on failure, because the next line dereferences the iterator.
    ASSERT_NE(stored(saved), saved.end()) << key;
    EXPECT_EQ(*stored(saved), *stored(original)) << key;
  }
  std::unique_ptr<I_VeskCollection> copy(OpenCollection("saved.vkc"));
  ASSERT_TRUE(copy);
  // A mean above 4294967295 can come only from the companion, so this shows that the copy's reader
  // finds it, not merely that its bytes were copied.
  EXPECT_EQ(MeanReadRate(copy.get()), 6553600000u);
}

TEST(SavedResult, AMemoTextIsCutAtACharacterToItsBuffer) {
  WorkingDirectory folder;
  MemoryCollection source;
  // Both memo texts are 200000 bytes long, one more than is kept. The first loses its final "c"
  // and keeps 199999 bytes. The second would end on half a character there, so it keeps 199998.
  const std::string fits(199999, 'a');
  // A double-byte character whose second byte lies beyond the buffer.
  const std::string cut = std::string(199998, 'b') + "中";
  // The source is empty, so the copy starts directly with the user's records.
  ASSERT_TRUE(WriteSavedResult(&source, "saved.vkc", {0, "", "", fits + "c", cut}, Figures(),
                               ExistingFile::kReplace));
  std::vector<StoredRecord> expected = {{kUserSystemKey, fits, {}},
                                        {kUserNotesKey, std::string(199998, 'b'), {}}};
  for (const StoredRecord& r : ProcessorRecords()) expected.push_back(r);
  EXPECT_EQ(ReadRecords("saved.vkc"), expected);
}

// A source whose record of one key does not read.
class UnreadableRecord : public MemoryCollection {
 public:
  // Only reading is overridden. BAD is still listed among the keys, so the writer meets it and
  // fails while copying.
  int Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength, void* binary) override {
    if (std::string(key) == "BAD") return 0;
    return MemoryCollection::Get(key, textLength, text, binaryLength, binary);
  }
};

TEST(SavedResult, AFailureLeavesWhatHadTheNameAndNothingElse) {
  WorkingDirectory folder;
  ASSERT_TRUE(ResultFixture().Named("previous").Write("saved.vkc"));
  const std::vector<StoredRecord> previous = ReadRecords("saved.vkc");
  UnreadableRecord source;
  source.SetText("GOOD", "a");
  source.SetText("BAD", "b");
  EXPECT_FALSE(WriteSavedResult(&source, "saved.vkc", {}, Figures(), ExistingFile::kReplace));
  EXPECT_EQ(ReadRecords("saved.vkc"), previous);

  // Kept because the name is taken: errno tells so.
  MemoryCollection good;
  good.SetText("GOOD", "a");
  // Cleared so that an EEXIST left by an earlier call cannot satisfy the check below.
  errno = 0;
  EXPECT_FALSE(WriteSavedResult(&good, "saved.vkc", {}, Figures(), ExistingFile::kKeep));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadRecords("saved.vkc"), previous);
  EXPECT_FALSE(WriteSavedResult(&good, "missing/saved.vkc", {}, Figures(), ExistingFile::kReplace));
  // Counts hidden names too. The one entry allowed is saved.vkc itself, so a leftover from any of
  // the three failed writes shows here.
  EXPECT_EQ(std::system("test \"$(ls -A | wc -l)\" = 1"), 0) << "a temporary file was left";
}

TEST(SavedResult, SavingOntoItsOwnSourceKeepsEveryRecord) {
  WorkingDirectory folder;
  ASSERT_TRUE(ResultFixture().Write("own.vkc"));
  // Read before saving, because afterwards the name belongs to the new file.
  const std::vector<StoredRecord> before = ReadRecords("own.vkc");
  std::unique_ptr<I_VeskCollection> source(OpenCollection("own.vkc"));
  ASSERT_TRUE(source);
  // The target is the file still being copied from. Emptying it in place would destroy records
  // before they were read.
  ASSERT_TRUE(
      WriteSavedResult(source.get(), "own.vkc", {3, "", "", "", ""}, Figures(), ExistingFile::kReplace));
  std::vector<StoredRecord> expected = before;
  expected.push_back({kUserBusKey, std::nullopt, Number(3)});
  for (const StoredRecord& r : ProcessorRecords()) expected.push_back(r);
  EXPECT_EQ(ReadRecords("own.vkc"), expected);
  // The source still reads its records, from the file it opened.
  uint32_t textLength = 0, binaryLength = 0;
  // A size query is enough here: no buffers are passed, and only whether the key is found counts.
  EXPECT_TRUE(source->Get(kReadKey, &textLength, nullptr, &binaryLength, nullptr));
}

}  // namespace
}  // namespace vesk
