/*
 * Checks how a library of results is opened, and how its entries are read one at a time.
 * OpenCollection looks at the name to decide whether to try a library and otherwise reads a single
 * result file. Get and the key listing then answer for the entry that the last Select made
 * current, so the order of the calls matters.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>

#include "results/collection.h"
#include "results/readback.h"
#include "results/tempfolder.h"

namespace vesk {
namespace {

using testing::Bytes;
using testing::Image;
using testing::Library;
using testing::Record;
using testing::TempFolder;

using testing::Collection;
using testing::Keys;
using testing::TextOf;

TEST(ResultLibrary, ReadsEachEntryOnItsOwn) {
  TempFolder folder;
  std::string path = folder.Write(
      "results.VKL",
      Library({Image({Record("DRIVEID", "first drive"), Record("ONLY0", "zero")}),
               Image({Record("DRIVEID", "second drive"), Record("VKCTIME", nullptr, {1, 2, 3, 4})})}));
  Collection library(OpenCollection(path.c_str()));
  ASSERT_TRUE(library);
  EXPECT_EQ(library->Count(), 2u);
  // Put answers 0 here: a library opened this way takes no new records.
  EXPECT_EQ(library->Put("K", "v", 0, nullptr), 0);

  // Entry 0 is current after Open.
  EXPECT_EQ(TextOf(*library, "DRIVEID"), "first drive");
  EXPECT_EQ(TextOf(*library, "VKCTIME"), "<none>");
  EXPECT_EQ(Keys(*library), (std::vector<std::string>{"DRIVEID", "ONLY0"}));

  EXPECT_EQ(library->Select(1), 1);
  EXPECT_EQ(TextOf(*library, "DRIVEID"), "second drive");
  EXPECT_EQ(TextOf(*library, "ONLY0"), "<none>");
  uint8_t time[4] = {};
  // The lengths go in as buffer sizes: 4 bytes for the binary part, none for the text.
  uint32_t textLength = 0, binaryLength = 4;
  EXPECT_EQ(library->Get("VKCTIME", &textLength, nullptr, &binaryLength, time), 1);
  EXPECT_EQ(Bytes(time, time + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Keys(*library), (std::vector<std::string>{"DRIVEID", "VKCTIME"}));

  // A failed Select also drops the entry that was current, so neither a lookup nor FirstKey finds
  // anything until Select(0) succeeds.
  EXPECT_EQ(library->Select(2), 0);
  EXPECT_EQ(TextOf(*library, "DRIVEID"), "<none>");
  char key[kKeyBufferSize];
  EXPECT_EQ(library->FirstKey(key), 0);
  EXPECT_EQ(library->Select(0), 1);
  EXPECT_EQ(TextOf(*library, "DRIVEID"), "first drive");
}

TEST(ResultLibrary, IsChosenByItsNameAndFallsBackToAResultFile) {
  TempFolder folder;
  Bytes single = Image({Record("DRIVEID", "single")});
  Bytes library = Library({single});
  struct Case {
    const char* name;
    // A reference, so the images have to outlive the table; both are locals declared before it.
    const Bytes& bytes;
    bool opens;
    uint32_t count;
  } cases[] = {
      {"single.vkl", single, true, 1},     // a library by name, a result file inside
      {"lib.Vkl.old", library, true, 1},   // ".VKL" anywhere in the upper-cased path
      {"library.vkr", library, false, 0},  // a library is only looked for by name
      {"single.vkc", single, true, 1},
  };
  for (const Case& c : cases) {
    Collection collection(OpenCollection(folder.Write(c.name, c.bytes).c_str()));
    ASSERT_EQ(bool(collection), c.opens) << c.name;
    if (!collection) continue;
    EXPECT_EQ(collection->Count(), c.count) << c.name;
    EXPECT_EQ(TextOf(*collection, "DRIVEID"), "single") << c.name;
  }
}

TEST(ResultLibrary, EverySeedOfTheFuzzCorpusOpens) {
  std::string corpus = VESK_FIXTURES_DIR "/results-corpus";
  DIR* dir = opendir(corpus.c_str());
  ASSERT_NE(dir, nullptr);
  int seeds = 0;
  while (dirent* entry = readdir(dir)) {
    // Skips "." and "..", which readdir returns too, along with hidden files.
    if (entry->d_name[0] == '.') continue;
    ++seeds;
    Collection collection(OpenCollection((corpus + "/" + entry->d_name).c_str()));
    EXPECT_TRUE(collection) << entry->d_name;
  }
  closedir(dir);
  // Without a minimum, an empty folder would pass with nothing opened.
  EXPECT_GE(seeds, 3);
}

}  // namespace
}  // namespace vesk
