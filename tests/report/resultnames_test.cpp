/*
 * Checks the file names made for results and their CSV exports as plain strings, without touching
 * the disk. A name is composed from the description and an optional time, may then get a number if
 * it is taken, and CsvExportPath derives the CSV's name from the saved one.
 */
#include "report/resultnames.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk {
namespace {

TEST(ResultFileName, KeepsOnlyAsciiLettersAndDigits) {
  struct tm time = {};
  time.tm_year = 2023 - 1900;
  // Months count from 0, so 10 is November and appears as 11 in 202311040907.
  time.tm_mon = 10;
  time.tm_mday = 4;
  time.tm_hour = 9;
  time.tm_min = 7;
  const struct Case {
    std::string description;
    const struct tm* time;
    std::string name;
  } cases[] = {
      {"AB X/1", nullptr, "AB_X_1.vkc"},   {"AB X/1", &time, "AB_X_1_202311040907.vkc"},
      {"磁盘", nullptr, "____.vkc"},       {"", nullptr, ".vkc"},
      {"a.b-c_d", nullptr, "a_b_c_d.vkc"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeResultFileName(c.description.c_str(), c.time), c.name);
}

TEST(ResultFileName, ALongDescriptionIsCutSoEveryChoiceFitsALinuxName) {
  struct tm time = {};
  time.tm_year = 2023 - 1900;
  const std::string longest = ComposeResultFileName(std::string(1000, 'x').c_str(), &time);
  // The untouched tm fields give month 01 and day 00; the 17 characters of time and extension
  // survive the cut, which shortens the description alone.
  EXPECT_EQ(longest.substr(longest.size() - 17), "_202301000000.vkc");
  EXPECT_LE(NumberedFileName(longest, 100).size(), kMaxFileNameBytes);
  // The cut leaves room for "_100", so the longest name with that number fills the limit exactly.
  EXPECT_EQ(NumberedFileName(longest, 100).size(), kMaxFileNameBytes);
  // A cut never splits a double-byte character into an odd number of underscores.
  std::string wide;
  for (int i = 0; i < 500; ++i) wide += "磁";
  const std::string name = ComposeResultFileName(wide.c_str(), nullptr);
  // Without the 4 bytes of ".vkc", two underscores for each character remain.
  EXPECT_EQ((name.size() - 4) % 2, 0u);
  EXPECT_LE(name.size(), kMaxFileNameBytes);
}

TEST(ResultFileName, NumberedChoicesGoBeforeTheExtension) {
  EXPECT_EQ(NumberedFileName("AB_X_1_202311040907.vkc", 2), "AB_X_1_202311040907_2.vkc");
  EXPECT_EQ(NumberedFileName("plain", 3), "plain_3");
}

TEST(CsvExportPath, ReplacesTheFileNamesExtensionOnly) {
  // A dot in a folder's name, as in "my.results", is no extension: "notes" there gets ".csv"
  // added.
  const struct {
    const char* saved;
    const char* csv;
  } cases[] = {
      {"/home/u/my.results/disk1.vkc", "/home/u/my.results/disk1.csv"},
      {"run.2.vkc", "run.2.csv"},
      {"notes", "notes.csv"},
      {"/home/u/my.results/notes", "/home/u/my.results/notes.csv"},
      {"x.csv", "x.csv.csv"},  // never the saved file itself
      {"dir/.vkc", "dir/.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvExportPath(c.saved), c.csv) << c.saved;
}

}  // namespace
}  // namespace vesk
