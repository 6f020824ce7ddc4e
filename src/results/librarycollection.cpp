#include "results/librarycollection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "platform/littleendian.h"
#include "platform/regularfile.h"
#include "results/fileio.h"

namespace vesk {

namespace {

constexpr uint8_t kLibraryMagic[8] = {'V', 'E', 'S', 'K', 'L', 'I', 'B', 0x1A};
constexpr uint64_t kOffsetTableStart = 12;

}  // namespace

VeskLibraryCollection::~VeskLibraryCollection() {
  Close();
}

int VeskLibraryCollection::Open(const char* path) {
  Close();
  if (path == nullptr) return 0;
  fd_ = OpenRegularFile(path, O_RDONLY);
  if (fd_ < 0) return 0;
  struct stat status;
  uint8_t head[kOffsetTableStart];
  bool ok = fstat(fd_, &status) == 0 && ReadAt(fd_, 0, head, sizeof head) &&
            std::memcmp(head, kLibraryMagic, sizeof kLibraryMagic) == 0;
  if (ok) {
    fileSize_ = uint64_t(status.st_size);
    count_ = ReadLe32(head + 8);
    // The whole offset table must lie in the file (counted in 64 bits, so no count wraps).
    ok = kOffsetTableStart + 4 * uint64_t(count_) <= fileSize_ && Select(0);
  }
  if (!ok) Close();
  return ok ? 1 : 0;
}

int VeskLibraryCollection::Select(uint32_t index) {
  reader_.Detach();
  if (fd_ < 0 || index >= count_) return 0;
  uint8_t field[4];
  if (!ReadAt(fd_, kOffsetTableStart + 4 * uint64_t(index), field, sizeof field)) return 0;
  uint64_t offset = ReadLe32(field);
  uint64_t end = 0;
  if (!ReadResultHeader(fd_, offset, fileSize_, entryHeader_, &end)) return 0;
  if (offset < kOffsetTableStart + 4 * uint64_t(count_)) return 0;

  // The checked entry whose start lies nearest before this entry's end is the only one that can
  // overlap it.
  auto next = checked_.lower_bound(end);
  if (next != checked_.begin()) {
    auto before = std::prev(next);
    if (before->second.end > offset) {
      bool sameSlot = before->first == offset && before->second.end == end && before->second.index == index;
      if (!sameSlot || !before->second.passed) return 0;
      reader_.Attach(fd_, offset, end);
      return 1;
    }
  }
  bool passed = ResultCrcMatches(fd_, offset, entryHeader_);
  checked_.emplace(offset, CheckedEntry{end, index, passed});
  if (!passed) return 0;
  reader_.Attach(fd_, offset, end);
  return 1;
}

int VeskLibraryCollection::Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength,
                               void* binary) {
  return reader_.Get(key, textLength, text, binaryLength, binary);
}

int VeskLibraryCollection::FirstKey(char* key) {
  return reader_.FirstKey(key);
}

int VeskLibraryCollection::NextKey(char* key) {
  return reader_.NextKey(key);
}

int VeskLibraryCollection::Close() {
  reader_.Detach();
  checked_.clear();
  count_ = 0;
  fileSize_ = 0;
  if (fd_ < 0) return 0;
  close(fd_);
  fd_ = -1;
  return 1;
}

}  // namespace vesk
