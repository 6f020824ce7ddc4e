/*
 * Loads a saved result through the file pattern, as a list of results would, and checks the
 * average both as a number and as shown text.
 */
#include "report/resultentries.h"

#include <gtest/gtest.h>

#include <string>

#include "results/resultkeys.h"
#include "support/resultblocks.h"
#include "support/resultfixture.h"
#include "support/workdir.h"

namespace vesk {
namespace {

// The browser's average of a result read above 4.29 GB/s: the quotient keeps 64 bits.
TEST(ResultEntries, AnAverageAbove32BitsIsKeptWhole) {
  testing::WorkingDirectory folder;
  ASSERT_TRUE(testing::ResultFixture()
                  .With(kReadKey, testing::ZoneBlock({{0, 4294967295u}, {8388608, 4294967295u}}))
                  .With(std::string(kReadKey) + ",RATES64", testing::Rates64Block({6553600000u, 6000000000u}))
                  .Write("fast.vkc"));
  const std::vector<ResultEntry> entries = LoadResultEntries("*.vkc");
  ASSERT_EQ(entries.size(), 1u);
  // The sum 6553600000 + 6000000000 = 12553600000 halves to 6276800000, which still exceeds 32
  // bits; one column of the row shows it divided by a million.
  EXPECT_EQ(entries[0].averageRead, 6276800000u);
  EXPECT_EQ(RowTexts(entries[0])[4], "6276.8 MB/s");
}

}  // namespace
}  // namespace vesk
