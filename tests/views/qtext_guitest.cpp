/*
 * Checks the conversion between CP936 bytes and Qt strings in both directions.
 */
#include "views/qtext.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(QText, ShowsCp936AndEncodesTyping) {
  QString shown = FromCp936("物理设备");
  EXPECT_EQ(shown, QString::fromUtf8("\xE7\x89\xA9\xE7\x90\x86\xE8\xAE\xBE\xE5\xA4\x87"));
  EXPECT_EQ(ToCp936(shown), "物理设备");
  // One character, though a surrogate pair in QString, gives one question mark.
  EXPECT_EQ(ToCp936(QString::fromUtf8("a\xF0\x9F\x98\x80")), "a?");
}

}  // namespace
}  // namespace vesk
