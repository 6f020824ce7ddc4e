#pragma once

// Result files and libraries built byte by byte, independent of the code under test, so a test can
// state exactly what lies on disk (also damaged or hostile files).

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::testing {

using Bytes = std::vector<uint8_t>;

inline void Append32(Bytes& bytes, uint32_t value) {
  const uint8_t field[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  bytes.insert(bytes.end(), field, field + 4);
}

inline void Set32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = uint8_t(value >> (8 * i));
}

inline void AppendText(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// The 16-byte record header with the lengths as given, then the raw key, text and binary bytes.
inline Bytes RawRecord(uint32_t recordLength, const std::string& key, uint32_t keyLength,
                       const std::string& text, uint32_t textLength, const Bytes& binary,
                       uint32_t binaryLength) {
  Bytes bytes;
  Append32(bytes, recordLength);
  Append32(bytes, keyLength);
  Append32(bytes, textLength);
  Append32(bytes, binaryLength);
  AppendText(bytes, key);
  AppendText(bytes, text);
  bytes.insert(bytes.end(), binary.begin(), binary.end());
  return bytes;
}

// A well-formed record; a text is stored with its NUL.
inline Bytes Record(const std::string& key, const char* text = nullptr, const Bytes& binary = {}) {
  std::string k = key + '\0';
  std::string t = text ? std::string(text) + '\0' : std::string();
  return RawRecord(uint32_t(16 + k.size() + t.size() + binary.size()), k, uint32_t(k.size()), t,
                   uint32_t(t.size()), binary, uint32_t(binary.size()));
}

inline uint32_t Crc(const uint8_t* data, size_t length) {
  return uint32_t(crc32(crc32(0, Z_NULL, 0), data, uInt(length)));
}

// Sets the CRC field of the image at offset to the CRC of its bytes 12 .. its length field.
inline void Seal(Bytes& bytes, size_t offset = 0) {
  uint32_t length = uint32_t(bytes[offset + 12]) | uint32_t(bytes[offset + 13]) << 8 |
                    uint32_t(bytes[offset + 14]) << 16 | uint32_t(bytes[offset + 15]) << 24;
  Set32(bytes, offset + 8, Crc(bytes.data() + offset + 12, length - 12));
}

// A sealed result image of the given records, back to back.
inline Bytes Image(const std::vector<Bytes>& records) {
  Bytes bytes = {'V', 'E', 'S', 'K', 0x1A, 0, 0, 0};
  Append32(bytes, 0);
  Append32(bytes, 0);
  for (const Bytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  Set32(bytes, 12, uint32_t(bytes.size()));
  Seal(bytes);
  return bytes;
}

// Where each entry starts behind an offset table of slotCount slots, the entries back to back.
inline std::vector<uint32_t> EntryStarts(size_t slotCount, const std::vector<Bytes>& entries) {
  std::vector<uint32_t> starts;
  uint32_t offset = uint32_t(12 + 4 * slotCount);
  for (const Bytes& entry : entries) {
    starts.push_back(offset);
    offset += uint32_t(entry.size());
  }
  return starts;
}

// A library whose offset table holds the offsets as given, followed by the entries back to back.
inline Bytes LibraryWithTable(const std::vector<uint32_t>& table, const std::vector<Bytes>& entries) {
  Bytes bytes = {'V', 'E', 'S', 'K', 'L', 'I', 'B', 0x1A};
  Append32(bytes, uint32_t(table.size()));
  for (uint32_t offset : table) Append32(bytes, offset);
  for (const Bytes& entry : entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}

// A library: magic, count, the offset table, then the entries in order.
inline Bytes Library(const std::vector<Bytes>& entries) {
  return LibraryWithTable(EntryStarts(entries.size(), entries), entries);
}

}  // namespace vesk::testing
