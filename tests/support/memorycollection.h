/*
 * Stands in for a result file by keeping its records in a vector, in the order they were added.
 * Tests prepare or alter records through the setters and Remove, while the code under test uses
 * the collection interface on the same vector. Key enumeration walks it with one shared cursor, so
 * only one walk can run at a time.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "results/collection.h"

namespace vesk::testing {

// One result held in memory, answering Put and Get as a result file does. Keys listed in failKeys
// are refused by Put; every Put attempted is recorded in putKeys.
class MemoryCollection : public I_VeskCollection {
 public:
  struct Value {
    std::string key;
    std::optional<std::string> text;  // without its terminating zero
    std::vector<uint8_t> data;
  };

  std::vector<Value> values;
  std::set<std::string> failKeys;
  std::vector<std::string> putKeys;

  void SetText(const std::string& key, const std::string& text) { Set(key).text = text; }
  void SetData(const std::string& key, std::vector<uint8_t> data) { Set(key).data = std::move(data); }
  void SetNumber(const std::string& key, uint32_t number) {
    // Stored lowest byte first: 0x1234 becomes 34 12 00 00.
    SetData(key, {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)});
  }
  void Remove(const std::string& key) {
    values.erase(std::remove_if(values.begin(), values.end(), [&](const Value& v) { return v.key == key; }),
                 values.end());
  }
  // The pointer leads into the vector and is valid only until records are added or removed.
  const Value* Find(const std::string& key) const {
    for (const Value& v : values)
      if (v.key == key) return &v;
    return nullptr;
  }

  uint32_t Count() override { return 1; }
  int Select(uint32_t index) override { return index == 0; }
  int Put(const char* key, const char* text, uint32_t binaryLength, const void* binary) override {
    // Recorded before the refusal check, so refused keys appear too.
    putKeys.push_back(key);
    if (failKeys.count(key)) return 0;
    Value value{key, text ? std::optional<std::string>(text) : std::nullopt, {}};
    if (binaryLength) {
      const auto* bytes = static_cast<const uint8_t*>(binary);
      value.data.assign(bytes, bytes + binaryLength);
    }
    // Appends without looking for the key; after a second Put of one key, Find and Get still give
    // the first record.
    values.push_back(std::move(value));
    return 1;
  }
  int Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength, void* binary) override {
    const Value* value = Find(key);
    if (!value) return 0;
    if (textLength) {
      uint32_t stored = value->text ? uint32_t(value->text->size()) : 0;
      if (*textLength > 0 && value->text)
        std::memcpy(text, value->text->data(), std::min(*textLength, stored));
      // A length of 0 asks for the size. Otherwise the copy stops at the caller's length, yet the
      // full size is reported: with room for 4 and "abcdef" stored, 4 bytes are copied without a
      // terminating zero and the length becomes 6. When the record has no text, a nonzero length
      // is left as it was.
      if (*textLength == 0 || value->text) *textLength = stored;
    }
    if (binaryLength) {
      uint32_t stored = uint32_t(value->data.size());
      if (*binaryLength > 0 && stored)
        std::memcpy(binary, value->data.data(), std::min(*binaryLength, stored));
      if (*binaryLength == 0 || stored) *binaryLength = stored;
    }
    return 1;
  }
  int FirstKey(char* key) override {
    next_ = 0;
    return NextKey(key);
  }
  int NextKey(char* key) override {
    if (next_ >= values.size()) return 0;
    std::snprintf(key, kKeyBufferSize, "%s", values[next_++].key.c_str());
    return 1;
  }
  int Close() override { return 1; }
  int Discard() override { return 1; }

 private:
  Value& Set(const std::string& key) {
    for (Value& v : values)
      if (v.key == key) return v;
    values.push_back({key, std::nullopt, {}});
    // The reference is used at once by the setters; the next record added may move the vector's
    // storage.
    return values.back();
  }
  size_t next_ = 0;
};

}  // namespace vesk::testing
