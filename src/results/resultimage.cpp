#include "results/resultimage.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/littleendian.h"
#include "results/filecrc.h"
#include "results/fileio.h"

namespace vesk {

bool ReadResultHeader(int fd, uint64_t offset, uint64_t fileSize, uint8_t (&header)[kResultHeaderSize],
                      uint64_t* end) {
  if (offset > fileSize || fileSize - offset < kResultHeaderSize) return false;
  if (!ReadAt(fd, offset, header, kResultHeaderSize)) return false;
  if (std::memcmp(header, kResultMagic, sizeof kResultMagic) != 0) return false;
  // An unsealed image has length 0; a length beyond the file would leave part of it unchecked.
  uint32_t length = ReadLe32(header + 12);
  if (length < kResultHeaderSize || length > fileSize - offset) return false;
  *end = offset + length;
  return true;
}

bool ResultCrcMatches(int fd, uint64_t offset, const uint8_t (&header)[kResultHeaderSize]) {
  if (lseek(fd, off_t(offset + kCrcCoverStart), SEEK_SET) < 0) return false;
  std::unique_ptr<I_VeskFileCRC> crc(NewFileCRC());
  bool complete = false;
  uint32_t value = crc->CrcOfFile(fd, ReadLe32(header + 12) - kCrcCoverStart, &complete);
  return complete && value == ReadLe32(header + 8);
}

bool VerifyResultImage(int fd, uint64_t offset, uint64_t fileSize, uint8_t (&header)[kResultHeaderSize],
                       uint64_t* end) {
  // Kept local so that the caller's end stays as it was when the CRC fails.
  uint64_t imageEnd = 0;
  if (!ReadResultHeader(fd, offset, fileSize, header, &imageEnd) || !ResultCrcMatches(fd, offset, header))
    return false;
  *end = imageEnd;
  return true;
}

void ResultImageReader::Attach(int fd, uint64_t start, uint64_t end) {
  fd_ = fd;
  start_ = start;
  end_ = end;
  iteration_ = start + kResultHeaderSize;
}

bool ResultImageReader::ReadRecord(uint64_t position, Record* record, char (&key)[kMaxKeyLength]) {
  if (position > end_ || end_ - position < kRecordHeaderSize) return false;
  uint8_t header[kRecordHeaderSize];
  if (!ReadAt(fd_, position, header, sizeof header)) return false;
  record->position = position;
  record->length = ReadLe32(header);
  record->keyLength = ReadLe32(header + 4);
  record->textLength = ReadLe32(header + 8);
  record->binaryLength = ReadLe32(header + 12);
  if (record->keyLength == 0 || record->keyLength > kMaxKeyLength) return false;
  // Summed in 64 bits: the parts must fit the record, and the record the image.
  uint64_t parts =
      uint64_t(kRecordHeaderSize) + record->keyLength + record->textLength + uint64_t(record->binaryLength);
  if (parts > record->length || record->length > end_ - position) return false;
  if (!ReadAt(fd_, position + kRecordHeaderSize, key, record->keyLength)) return false;
  // The key's one NUL is its last byte.
  return key[record->keyLength - 1] == '\0' && std::memchr(key, '\0', record->keyLength - 1) == nullptr;
}

int ResultImageReader::Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength,
                           void* binary) {
  if (!Attached() || key == nullptr) return 0;
  Record record;
  char found[kMaxKeyLength];
  // Of several records with the same key, the first one is answered.
  for (uint64_t position = start_ + kResultHeaderSize; ReadRecord(position, &record, found);
       position += record.length) {
    if (std::strcmp(found, key) == 0) return CopyValues(record, textLength, text, binaryLength, binary);
  }
  return 0;
}

// A length of 0 asks for the stored length; a stored length of 0 leaves the caller's as it was;
// otherwise at most the caller's length is copied and the stored length answered.
bool ResultImageReader::CopyValue(uint64_t at, uint32_t stored, uint32_t* length, void* buffer) {
  // With 10 bytes stored and a caller's length of 4, 4 bytes are copied and 10 is answered; no NUL
  // is added to a shortened text.
  if (*length > 0 && stored > 0 && !ReadAt(fd_, at, buffer, std::min(*length, stored))) return false;
  if (*length == 0 || stored > 0) *length = stored;
  return true;
}

int ResultImageReader::CopyValues(const Record& record, uint32_t* textLength, char* text,
                                  uint32_t* binaryLength, void* binary) {
  uint64_t textAt = record.position + kRecordHeaderSize + record.keyLength;
  uint32_t newText = *textLength, newBinary = *binaryLength;
  // The caller's lengths change only when both values could be read.
  if (!CopyValue(textAt, record.textLength, &newText, text) ||
      !CopyValue(textAt + record.textLength, record.binaryLength, &newBinary, binary))
    return 0;
  *textLength = newText;
  *binaryLength = newBinary;
  return 1;
}

int ResultImageReader::FirstKey(char* key) {
  iteration_ = start_ + kResultHeaderSize;
  return NextKey(key);
}

int ResultImageReader::NextKey(char* key) {
  // Cleared before any test, so the caller holds an empty string when there is no further key.
  key[0] = '\0';
  if (!Attached()) return 0;
  Record record;
  char found[kMaxKeyLength];
  if (!ReadRecord(iteration_, &record, found)) return 0;
  std::memcpy(key, found, record.keyLength);
  // Moves only after a good record, so calls past the last key keep answering 0 until FirstKey or
  // Attach resets the position.
  iteration_ = record.position + record.length;
  return 1;
}

}  // namespace vesk
