#pragma once

// Reading a saved result back in tests: every record in file order, as the fixture builder states
// records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "results/collection.h"
#include "support/resultblocks.h"

namespace vesk::testing {

inline bool operator==(const StoredRecord& a, const StoredRecord& b) {
  return a.key == b.key && a.text == b.text && a.binary == b.binary;
}

inline void PrintTo(const StoredRecord& record, std::ostream* out) {
  *out << record.key << " text " << (record.text ? "\"" + *record.text + "\"" : "none") << " binary "
       << record.binary.size() << " bytes";
}

// The records of the result file at path (empty when it does not open).
inline std::vector<StoredRecord> ReadRecords(const std::string& path) {
  std::vector<StoredRecord> records;
  std::unique_ptr<I_VeskCollection> file(OpenCollection(path.c_str()));
  if (!file) return records;
  char key[kKeyBufferSize];
  for (int more = file->FirstKey(key); more; more = file->NextKey(key)) {
    uint32_t textLength = 0, binaryLength = 0;
    EXPECT_TRUE(file->Get(key, &textLength, nullptr, &binaryLength, nullptr));
    std::string text(textLength, '\0');
    Block binary(binaryLength);
    EXPECT_TRUE(file->Get(key, &textLength, text.data(), &binaryLength, binary.data()));
    StoredRecord record{key, std::nullopt, binary};
    if (textLength > 0) record.text = std::string(text.c_str());
    records.push_back(std::move(record));
  }
  return records;
}

// The records of path that come after the first count.
inline std::vector<StoredRecord> RecordsAfter(const std::string& path, size_t count) {
  std::vector<StoredRecord> records = ReadRecords(path);
  records.erase(records.begin(), records.begin() + std::min(count, records.size()));
  return records;
}

}  // namespace vesk::testing
