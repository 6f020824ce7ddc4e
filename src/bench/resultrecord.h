#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/littleendian.h"

namespace vesk {

class I_VeskCollection;

// One result record: key, parameters text and result block, as Put stores them.
bool SaveResultRecord(I_VeskCollection* collection, const char* key, const char* text,
                      const std::vector<uint8_t>& block);

// The result block of record key when the record exists and its block has a length that accept
// allows. The lengths are asked for first and the block read into fresh memory, so a refused record
// leaves whatever the caller holds untouched. A record without a block is refused.
std::optional<std::vector<uint8_t>> LoadResultBlock(I_VeskCollection* collection, const char* key,
                                                    const std::function<bool(uint32_t length)>& accept);

// A result block is a byte image of records. Each record lists its fields once, in their stored
// order:
//   template <class Self> static constexpr auto Fields(Self& record) { return std::tie(record.a, ...); }
// and Save writes and Load reads through that one list, every field little-endian at its own width
// (uint64_t, uint32_t or int32_t). Every member is stored, so a member left out of the list does not
// compile.
template <class Record>
constexpr uint32_t RecordBytes() {
  Record record{};
  uint32_t bytes = 0;
  std::apply([&](auto&... field) { ((bytes += uint32_t(sizeof(field))), ...); }, Record::Fields(record));
  return bytes;
}

namespace record_fields {

template <class Field>
void Write(LittleEndianWriter& out, Field value) {
  static_assert(std::is_same_v<Field, uint64_t> || std::is_same_v<Field, uint32_t> ||
                std::is_same_v<Field, int32_t>);
  if constexpr (sizeof(Field) == 8) {
    out.U64(value);
  } else {
    out.U32(uint32_t(value));
  }
}

template <class Field>
void Read(LittleEndianReader& in, Field& value) {
  if constexpr (sizeof(Field) == 8) {
    value = in.U64();
  } else {
    value = Field(in.U32());
  }
}

template <class Record>
void WriteRecord(LittleEndianWriter& out, const Record& record) {
  static_assert(sizeof(Record) == RecordBytes<Record>(), "every member of a record is stored");
  std::apply([&](const auto&... field) { (Write(out, field), ...); }, Record::Fields(record));
}

template <class Record>
void ReadRecord(LittleEndianReader& in, Record& record) {
  static_assert(sizeof(Record) == RecordBytes<Record>(), "every member of a record is stored");
  std::apply([&](auto&... field) { (Read(in, field), ...); }, Record::Fields(record));
}

}  // namespace record_fields

// Saves records (an array, vector or span of them) one after the other as the block of record key.
template <class Records>
bool SaveRecords(I_VeskCollection* collection, const char* key, const char* text, const Records& records) {
  LittleEndianWriter block;
  for (const auto& record : records) record_fields::WriteRecord(block, record);
  return SaveResultRecord(collection, key, text, block.Bytes());
}

// Reads the block of record key into records when it holds exactly as many; a refused block leaves
// them as they were.
template <class Records>
bool LoadRecords(I_VeskCollection* collection, const char* key, Records&& records) {
  using Record = std::remove_reference_t<decltype(*std::begin(records))>;
  const uint64_t length = uint64_t(std::size(records)) * RecordBytes<Record>();
  auto block = LoadResultBlock(collection, key, [&](uint32_t stored) { return stored == length; });
  if (!block) return false;
  LittleEndianReader in(block->data());
  for (Record& record : records) record_fields::ReadRecord(in, record);
  return true;
}

// The records of the block of record key when it holds a whole number of them.
template <class Record>
std::optional<std::vector<Record>> LoadRecordList(I_VeskCollection* collection, const char* key) {
  auto block =
      LoadResultBlock(collection, key, [](uint32_t stored) { return stored % RecordBytes<Record>() == 0; });
  if (!block) return std::nullopt;
  std::vector<Record> records(block->size() / RecordBytes<Record>());
  LittleEndianReader in(block->data());
  for (Record& record : records) record_fields::ReadRecord(in, record);
  return records;
}

}  // namespace vesk
