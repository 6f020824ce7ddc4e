#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "results/collection.h"

namespace vesk {

// One stored result as the result browser lists it. Texts are CP936.
struct ResultEntry {
  std::string file;    // as the file search found it, relative to the working directory
  uint32_t index = 0;  // the result's place in its file (the entry number in a library)
  std::string model;   // the stored drive's description; empty when it cannot be rebuilt
  uint64_t capacity = 0;
  uint32_t bus = 0;          // an index of the bus names
  uint64_t averageRead = 0;  // bytes per second
  uint32_t rpm = 0;
  int32_t testTime = 0;  // seconds since 1970
};

// What two entries are compared by, always ascending.
enum SortKey : uint32_t {
  kSortBus = 0,
  kSortCapacity = 1,
  kSortModel = 2,
  kSortTestTime = 3,
  kSortAverageRead = 4,
  kSortRpm = 5,
  kSortNone = 6,
};
inline constexpr int kSortKeyCount = 5;
using SortKeys = std::array<SortKey, kSortKeyCount>;

// The sort boxes' items in order: none, then the six columns.
inline constexpr int kSortItemCount = 7;
SortKey SortKeyOfItem(int item);

// The sources of the browser: result libraries, the last run's results, the saved results.
inline constexpr int kSourceCount = 3;
const char* SourceMask(int source);

// The names in the working directory that match mask, case-insensitively, in byte order of their
// names; folders left out.
std::vector<std::string> FindResultFiles(const char* mask);

// Every result that the files matching mask hold, in the order found. A file that does not open
// and a result that does not select are left out. The results are counted once before they are
// listed; should the files hold more when they are listed, those beyond the count are left out.
std::vector<ResultEntry> LoadResultEntries(const char* mask);

// -1, 0 or 1: the first of the keys under which the entries differ decides.
int CompareEntries(const ResultEntry& a, const ResultEntry& b, const SortKeys& keys);
// Entry numbers in display order; entries that compare equal keep the order they were found in.
std::vector<uint32_t> SortedOrder(const std::vector<ResultEntry>& entries, const SortKeys& keys);

// The six column texts of an entry's row: model, bus, capacity, rpm, mean read rate, test date.
inline constexpr int kColumnCount = 6;
std::array<std::string, kColumnCount> RowTexts(const ResultEntry& entry);

// The result of the entry opened again and selected; null when either fails.
std::unique_ptr<I_VeskCollection> OpenEntry(const ResultEntry& entry);

// The user's details of the result, one text per memo line: processor and controller when given,
// the system data and the notes under their headings, each followed by an empty line.
std::vector<std::string> EntryInfoLines(I_VeskCollection* result);

}  // namespace vesk
