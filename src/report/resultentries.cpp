/*
 * Turns the result files of the working directory into rows that can be sorted, shown and opened
 * again. LoadResultEntries finds the files by mask and reduces each result that selects to a plain
 * ResultEntry, so sorting and row texts need no open file. SortedOrder arranges entry numbers and
 * leaves the entries in place. OpenEntry goes back to the file by name and index, so the working
 * directory must still be the one that was searched.
 */
#include "report/resultentries.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "drive/drivedescription.h"
#include "drive/vesk_device.h"
#include "platform/codec.h"
#include "report/resultsummary.h"
#include "report/storedtext.h"
#include "results/collection.h"
#include "results/resultkeys.h"
#include "results/storednumber.h"
#include "stored/storeddisk.h"

namespace vesk {

namespace {

// Indexed by the sort box's item, not by the SortKey value: item 3 is kSortCapacity, whose own
// value is 1. A change in the order of the items must be made here too.
constexpr SortKey kItemKeys[kSortItemCount] = {kSortNone, kSortModel,       kSortBus,     kSortCapacity,
                                               kSortRpm,  kSortAverageRead, kSortTestTime};
constexpr const char* kSourceMasks[kSourceCount] = {"*.vkl", "*.vkr", "*.vkc"};

// The detail texts are read within their buffers, the terminating zero included.
constexpr uint32_t kDetailLineBytes = 1024;
constexpr uint32_t kDetailTextBytes = 200000;

using Collection = std::unique_ptr<I_VeskCollection>;

// Appends the lines of the key's stored text, then an empty line. Every line break in the text ends
// a line (CR LF as stored, a lone LF or CR too), so a text ending in one leaves an empty last line,
// and a missing or empty text is one empty line.
void AddKeyTextToMemo(std::vector<std::string>* lines, const char* key, I_VeskCollection* result) {
  const std::string text = StoredText(result, key, kDetailTextBytes);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines->push_back(text.substr(start, i - start));
    // CR LF is one break, so its LF is stepped over; otherwise each stored line would be followed
    // by an empty one. "a\r\nb" gives "a", "b" and the closing empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines->push_back(text.substr(start));
  lines->push_back("");
}

// When the drive cannot be rebuilt, the model stays empty and capacity and bus stay 0, but the
// entry is still listed with its time, rpm and rate.
ResultEntry DescribeResult(I_VeskCollection* result, const std::string& file, uint32_t index) {
  ResultEntry entry;
  entry.file = file;
  entry.index = index;
  entry.testTime = StoredTestTime(result);
  GetStoredNumber(result, kUserRpmKey, &entry.rpm);
  if (std::unique_ptr<I_VeskDevice> drive{NewWin2kStoredDisk(result, nullptr)}) {
    entry.model = drive->GetDescription();
    // Widened before the multiplication: 512 bytes times 8,388,608 sectors is 4,294,967,296, one
    // more than 32 bits hold.
    entry.capacity = uint64_t(drive->GetBytesPerSector()) * drive->GetSectorCount();
    // A bus number stored with the user's details wins over the one the drive reports.
    if (!GetStoredNumber(result, kUserBusKey, &entry.bus)) entry.bus = drive->GetBusType();
  }
  entry.averageRead = MeanReadRate(result);
  return entry;
}

template <typename T>
int Compare(T a, T b) {
  // Compared rather than subtracted, because a difference of unsigned values wraps: 1 - 2 would
  // come out as a huge positive number.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Byte by byte as unsigned bytes; a text that starts the other sorts first.
int CompareBytes(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  // memcmp promises only the sign of its answer, so it is brought to the -1 or 1 that
  // CompareEntries passes on.
  if (int order = std::memcmp(a.data(), b.data(), common)) return order < 0 ? -1 : 1;
  return Compare(a.size(), b.size());
}

int CompareBy(SortKey key, const ResultEntry& a, const ResultEntry& b) {
  switch (key) {
    case kSortBus:
      return Compare(a.bus, b.bus);
    case kSortCapacity:
      return Compare(a.capacity, b.capacity);
    case kSortModel:
      return CompareBytes(a.model, b.model);
    case kSortTestTime:
      return Compare(a.testTime, b.testTime);
    case kSortAverageRead:
      return Compare(a.averageRead, b.averageRead);
    case kSortRpm:
      return Compare(a.rpm, b.rpm);
    // No key makes any two entries equal, so CompareEntries goes on to the next key; with all keys
    // at none, SortedOrder keeps the order found.
    case kSortNone:
      break;
  }
  return 0;
}

// A text of more than 63 bytes is cut, not overrun. The arguments go through to a C variadic call,
// so they must be plain numbers or pointers that match the format.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// A time of 0, which is also what a missing test time reads as, shows as a date at the start of
// the 1970 epoch in local time, not as the unknown text.
std::string DateText(int32_t testTime) {
  const time_t seconds = testTime;
  struct tm local;
  if (!localtime_r(&seconds, &local)) return "未知";
  return Format("%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
}

}  // namespace

// An item outside the list, such as -1, sorts by nothing.
SortKey SortKeyOfItem(int item) {
  return item >= 0 && item < kSortItemCount ? kItemKeys[item] : kSortNone;
}

const char* SourceMask(int source) {
  // A source out of range falls back to the first mask, the libraries.
  return kSourceMasks[source >= 0 && source < kSourceCount ? source : 0];
}

std::vector<std::string> FindResultFiles(const char* mask) {
  std::vector<std::string> names;
  DIR* folder = opendir(".");
  if (!folder) return names;
  while (const dirent* found = readdir(folder)) {
    if (found->d_type == DT_DIR || fnmatch(mask, found->d_name, FNM_CASEFOLD) != 0) continue;
    // Copied into a string at once, as the next readdir may reuse the entry's storage.
    names.push_back(found->d_name);
  }
  closedir(folder);
  // The folder's own order depends on its storage; the list does not.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<ResultEntry> LoadResultEntries(const char* mask) {
  uint64_t total = 0;
  for (const std::string& name : FindResultFiles(mask))
    if (Collection file{OpenCollection(name.c_str())}) total += file->Count();

  // The count is what the files claim: the list grows with the results that select.
  std::vector<ResultEntry> entries;
  for (const std::string& name : FindResultFiles(mask)) {
    Collection file{OpenCollection(name.c_str())};
    if (!file) continue;
    for (uint32_t j = 0; j < file->Count(); ++j) {
      // The limit is on entries listed, not results tried: with files of 3 and 2 results and one
      // that does not select, the total is 5 and 4 are listed.
      if (entries.size() >= total) return entries;
      // Stores j, the place in the file, since OpenEntry selects by it. Skipped results leave
      // gaps, so it can differ from the position in the list.
      if (file->Select(j)) entries.push_back(DescribeResult(file.get(), name, j));
    }
  }
  return entries;
}

int CompareEntries(const ResultEntry& a, const ResultEntry& b, const SortKeys& keys) {
  for (SortKey key : keys)
    if (int order = CompareBy(key, a, b)) return order;
  return 0;
}

std::vector<uint32_t> SortedOrder(const std::vector<ResultEntry>& entries, const SortKeys& keys) {
  std::vector<uint32_t> order(entries.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Capacities 30, 10, 30 under kSortCapacity give the order 1, 0, 2: the equal entries 0 and 2
  // stay as found, which needs the stable sort.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return CompareEntries(entries[a], entries[b], keys) < 0; });
  return order;
}

// The texts must stay in the column order the header gives. The bus may come from a stored number,
// so it is checked before it indexes the names. A megabyte here is 1,000,000 bytes: 157,286,400
// bytes per second reads "157.3 MB/s".
std::array<std::string, kColumnCount> RowTexts(const ResultEntry& entry) {
  return {entry.model,
          entry.bus < kBusTypeNameCount ? BusTypeNames[entry.bus] : "UNKNOWN",
          CapacityText(entry.capacity),
          Format("%d", int32_t(entry.rpm)),
          Format("%1.1f MB/s", entry.averageRead * 1e-6),
          DateText(entry.testTime)};
}

std::unique_ptr<I_VeskCollection> OpenEntry(const ResultEntry& entry) {
  Collection file{OpenCollection(entry.file.c_str())};
  // Checked again because the file may have changed since it was listed. The caller owns the
  // collection, which already stands on the entry's result.
  if (!file || !file->Select(entry.index)) return nullptr;
  return file;
}

std::vector<std::string> EntryInfoLines(I_VeskCollection* result) {
  std::vector<std::string> lines;
  for (auto [key, heading] : {std::pair{kUserProcessorKey, "处理器: "}, {kUserControllerKey, "控制器: "}}) {
    std::string text = StoredText(result, key, kDetailLineBytes);
    if (!text.empty()) lines.push_back(heading + text);
  }
  // Unlike the two lines above, these headings appear even without a text: a missing memo gives
  // its heading and two empty lines.
  for (auto [key, heading] : {std::pair{kUserSystemKey, "系统数据-"}, {kUserNotesKey, "测试备注-"}}) {
    lines.push_back(heading);
    AddKeyTextToMemo(&lines, key, result);
  }
  return lines;
}

}  // namespace vesk
