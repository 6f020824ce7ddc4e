/*
 * Keeps result records in a map so that tests can store and read them without a file. Put and Get
 * carry the record rules, while selecting, closing and discarding just report success and walking
 * the keys finds none.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "results/collection.h"

namespace vesk::testing {

// An in-memory result container with the record semantics of the real one: keys of at most 127
// bytes, an optional text and an optional binary part, Get answering stored lengths.
class FakeCollection final : public I_VeskCollection {
 public:
  struct Record {
    std::string text;
    std::optional<std::vector<uint8_t>> binary;
  };
  std::map<std::string, Record> records;

  // Bypasses Put, so it can store a binary part that is present but empty; Put stores none for
  // length 0.
  void PutBinary(const std::string& key, std::vector<uint8_t> binary) {
    records[key] = Record{"", std::move(binary)};
  }

  uint32_t Count() override { return uint32_t(records.size()); }
  int Select(uint32_t) override { return 1; }
  // Copies the bytes and replaces the whole record under an existing key.
  int Put(const char* key, const char* text, uint32_t binaryLength, const void* binary) override {
    if (!key || std::strlen(key) > 127) return 0;
    Record record{text ? text : "", std::nullopt};
    if (binaryLength > 0) {
      auto* bytes = static_cast<const uint8_t*>(binary);
      record.binary = std::vector<uint8_t>(bytes, bytes + binaryLength);
    }
    records[key] = std::move(record);
    return 1;
  }
  // The lengths carry buffer sizes in and stored sizes out. A size of 0 copies nothing, so a first
  // call can ask for the lengths; a short buffer receives only the beginning, and no terminator is
  // added.
  int Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength, void* binary) override {
    auto found = records.find(key);
    if (found == records.end()) return 0;
    const Record& record = found->second;
    if (*textLength > 0)
      std::memcpy(text, record.text.data(), std::min<size_t>(*textLength, record.text.size()));
    *textLength = uint32_t(record.text.size());
    const size_t stored = record.binary ? record.binary->size() : 0;
    if (*binaryLength > 0 && stored > 0)
      std::memcpy(binary, record.binary->data(), std::min<size_t>(*binaryLength, stored));
    *binaryLength = uint32_t(stored);
    return 1;
  }
  int FirstKey(char*) override { return 0; }
  int NextKey(char*) override { return 0; }
  int Close() override { return 1; }
  int Discard() override { return 1; }
};

}  // namespace vesk::testing
