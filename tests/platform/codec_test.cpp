#include "platform/codec.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Narrow literals are compiled to CP936; UTF-8 texts are written as escapes here.
constexpr const char* kUtf8Text = "\xE7\x89\xA9\xE7\x90\x86\xE8\xAE\xBE\xE5\xA4\x87";  // the literal below

TEST(Codec, LiteralsAreCp936AndConvertBothWays) {
  std::string cp936 = "物理设备";
  EXPECT_EQ(cp936, "\xCE\xEF\xC0\xED\xC9\xE8\xB1\xB8");
  EXPECT_EQ(Utf8ToCp936(kUtf8Text), cp936);
  EXPECT_EQ(Cp936ToUtf8(cp936), kUtf8Text);
}

TEST(Codec, MarksWhatCp936Lacks) {
  EXPECT_EQ(Utf8ToCp936("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji
  EXPECT_EQ(Utf8ToCp936("a\xFFz"), "a?z");              // invalid UTF-8
}

TEST(Codec, PrefixNeverSplitsADoubleByteCharacter) {
  struct Case {
    std::string text;
    size_t maxBytes;
    size_t expected;
  } cases[] = {
      {"abc", 5, 3},       {"abc", 2, 2},       {"a\xCE\xEF", 2, 1},  // the cut would fall inside the pair
      {"a\xCE\xEF", 3, 3}, {"\xCE\xEFz", 1, 0}, {"\xCE\xEF\xC0\xED", 3, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp936PrefixLength(c.text, c.maxBytes), c.expected) << c.text;
}

}  // namespace
}  // namespace vesk
