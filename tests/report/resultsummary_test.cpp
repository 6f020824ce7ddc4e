/*
 * Checks the drive name read from a result's DRIVEID text, which is limited to 254 bytes, with a
 * MemoryCollection in place of a saved file.
 */
#include "report/resultsummary.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memorycollection.h"

namespace vesk {
namespace {

// Lengths are counted in bytes: 253 letters and a two-byte character make 255, so the whole
// character goes and 253 bytes remain.
TEST(StoredDriveName, IsCutAt254BytesWithoutSplittingACharacter) {
  const std::string zhong = "中";  // two bytes in CP936
  struct Case {
    std::string stored;
    std::string shown;
  } cases[] = {
      {std::string(254, 'a'), std::string(254, 'a')},
      {std::string(300, 'a'), std::string(254, 'a')},
      {std::string(252, 'a') + zhong, std::string(252, 'a') + zhong},  // exactly 254 bytes
      {std::string(253, 'a') + zhong, std::string(253, 'a')},          // byte 254 would split it
      {std::string(253, 'a') + zhong + "b", std::string(253, 'a')},
      {"ATA Disk 500", "ATA Disk 500"},
  };
  for (const Case& c : cases) {
    testing::MemoryCollection result;
    result.SetText("DRIVEID", c.stored);
    EXPECT_EQ(StoredDriveName(&result), c.shown) << c.stored.size() << " bytes";
  }
  // A result without a DRIVEID entry gives an empty name.
  testing::MemoryCollection empty;
  EXPECT_EQ(StoredDriveName(&empty), "");
}

}  // namespace
}  // namespace vesk
