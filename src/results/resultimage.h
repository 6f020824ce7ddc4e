#pragma once

#include <cstdint>

namespace vesk {

// A result image: the 16-byte header (magic, CRC-32 of the bytes from offset 12 to the end, the
// length) followed by the records back to back, each a 16-byte record header (record length, key
// length, text length, binary length), the key with its NUL, the text with its NUL when present,
// then the binary value. A result file is one image; a library holds one per entry.
inline constexpr uint8_t kResultMagic[8] = {'V', 'E', 'S', 'K', 0x1A, 0, 0, 0};
inline constexpr uint32_t kResultHeaderSize = 16;
inline constexpr uint32_t kRecordHeaderSize = 16;
// Offset of the length field, where the CRC's cover begins.
inline constexpr uint32_t kCrcCoverStart = 12;
// Bytes of a key with its NUL.
inline constexpr uint32_t kMaxKeyLength = 128;

// Checks the image at offset of a file of fileSize bytes: its magic, a length that covers at least
// its header and lies within the file, and the CRC over that length. On success header holds its
// 16 bytes and end the offset behind its last byte.
bool VerifyResultImage(int fd, uint64_t offset, uint64_t fileSize, uint8_t (&header)[kResultHeaderSize],
                       uint64_t* end);
// The two steps of that check: the header alone (reads 16 bytes), then the CRC over the image.
bool ReadResultHeader(int fd, uint64_t offset, uint64_t fileSize, uint8_t (&header)[kResultHeaderSize],
                      uint64_t* end);
bool ResultCrcMatches(int fd, uint64_t offset, const uint8_t (&header)[kResultHeaderSize]);

// Reads the records of one verified image: the record scan of Get and the key iteration. Every
// read stays within the image; a record that is malformed or leaves the image ends the scan.
class ResultImageReader {
 public:
  void Attach(int fd, uint64_t start, uint64_t end);
  void Detach() { fd_ = -1; }
  bool Attached() const { return fd_ >= 0; }

  int Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength, void* binary);
  int FirstKey(char* key);
  int NextKey(char* key);

 private:
  struct Record {
    uint64_t position;
    uint32_t length;
    uint32_t keyLength;
    uint32_t textLength;
    uint32_t binaryLength;
  };

  bool ReadRecord(uint64_t position, Record* record, char (&key)[kMaxKeyLength]);
  bool CopyValue(uint64_t at, uint32_t stored, uint32_t* length, void* buffer);
  int CopyValues(const Record& record, uint32_t* textLength, char* text, uint32_t* binaryLength,
                 void* binary);

  int fd_ = -1;
  uint64_t start_ = 0;
  uint64_t end_ = 0;
  uint64_t iteration_ = 0;
};

}  // namespace vesk
