#include "report/storedtext.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memorycollection.h"

namespace vesk {
namespace {

// The browser's detail lines and the CSV's parameter line are read into 1024-byte buffers: a
// longer text keeps 1023 bytes, one less where the 1023rd would be half a character.
TEST(StoredText, IsCutToItsBufferWithoutSplittingACharacter) {
  const std::string zhong = "中";  // two bytes in CP936
  struct Case {
    std::string stored;
    std::string read;
  } cases[] = {
      {std::string(1023, 'a'), std::string(1023, 'a')},
      {std::string(1100, 'a'), std::string(1023, 'a')},
      {std::string(1021, 'a') + zhong, std::string(1021, 'a') + zhong},
      {std::string(1022, 'a') + zhong, std::string(1022, 'a')},
      {std::string(1022, 'a') + zhong + "b", std::string(1022, 'a')},
  };
  for (const Case& c : cases) {
    testing::MemoryCollection result;
    result.SetText("VKCUSRPROC", c.stored);
    EXPECT_EQ(StoredText(&result, "VKCUSRPROC", 1024), c.read) << c.stored.size() << " bytes";
  }
  testing::MemoryCollection empty;
  EXPECT_EQ(StoredText(&empty, "VKCUSRPROC", 1024), "");
}

}  // namespace
}  // namespace vesk
