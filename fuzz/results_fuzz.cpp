// Arbitrary bytes as a result file and as a result library: every key of every entry is read back
// with Get (size query, whole, cut short), and a readable result file is copied through a new file
// that must read back the same. Any crash, leak, hang or broken answer is a finding.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "results/collection.h"
#include "results/diskcollection.h"
#include "results/filecrc.h"

namespace {

using vesk::I_VeskCollection;
using vesk::kKeyBufferSize;

constexpr uint32_t kMaxEntries = 64;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A folder of the run's own, on tmpfs where there is one (the copies are sealed with fsync). Its
// name is a plain array, so it is still there for the exit handler that removes the folder.
char folder[256];
char inputPath[300];
char copyPath[300];

void RemoveFolder() {
  unlink(inputPath);
  unlink(copyPath);
  rmdir(folder);
}

// Below VESK_FUZZ_DIR when given (scripts/fuzz removes that also after a crash).
void MakeFolder() {
  struct stat status;
  const char* parent = std::getenv("VESK_FUZZ_DIR");
  if (parent == nullptr)
    parent = stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) ? "/dev/shm" : "/tmp";
  std::snprintf(folder, sizeof folder, "%s/vesk-fuzz-XXXXXX", parent);
  Check(mkdtemp(folder) != nullptr);
  std::snprintf(inputPath, sizeof inputPath, "%s/input.vkl", folder);
  std::snprintf(copyPath, sizeof copyPath, "%s/copy.vkr", folder);
  std::atexit(RemoveFolder);
}

void WriteInput(const char* path, const uint8_t* data, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Check(fd >= 0);
  Check(write(fd, data, size) == ssize_t(size));
  close(fd);
}

struct Value {
  std::string key;
  std::string text;  // as a C string: what Put can store again
  std::vector<uint8_t> binary;
  bool operator==(const Value&) const = default;
};

// Reads every key of the current result; each listed key is found, with values within the file.
std::vector<Value> Walk(I_VeskCollection& collection, size_t fileSize) {
  std::vector<Value> values;
  char key[kKeyBufferSize];
  for (int more = collection.FirstKey(key); more; more = collection.NextKey(key)) {
    Check(std::memchr(key, '\0', kKeyBufferSize) != nullptr);
    uint32_t textLength = 0, binaryLength = 0;
    Check(collection.Get(key, &textLength, nullptr, &binaryLength, nullptr) == 1);
    Check(uint64_t(textLength) + binaryLength <= fileSize);

    std::vector<char> text(textLength + 1, '\0');
    std::vector<uint8_t> binary(binaryLength);
    uint32_t textCopied = textLength, binaryCopied = binaryLength;
    Check(collection.Get(key, &textCopied, text.data(), &binaryCopied, binary.data()) == 1);
    Check(textCopied == textLength && binaryCopied == binaryLength);

    char first = 0;
    uint8_t firstByte = 0;
    uint32_t one = 1, oneByte = 1;
    Check(collection.Get(key, &one, &first, &oneByte, &firstByte) == 1);
    Check(textLength == 0 || (one == textLength && first == text[0]));
    Check(binaryLength == 0 || (oneByte == binaryLength && firstByte == binary[0]));

    values.push_back({key, textLength ? std::string(text.data()) : std::string(), std::move(binary)});
  }
  Check(key[0] == '\0');
  Check(collection.NextKey(key) == 0);
  return values;
}

uint32_t Load32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool IsLibrary(const uint8_t* data, size_t size) {
  static const uint8_t kLibraryMagic[8] = {'V', 'E', 'S', 'K', 'L', 'I', 'B', 0x1A};
  return size >= 12 && std::memcmp(data, kLibraryMagic, 8) == 0;
}

// The library entries that select lie behind the offset table and share no byte: a table that
// names one entry many times, or entries inside others, selects each byte once at most.
void WalkEveryEntry(I_VeskCollection& collection, const uint8_t* data, size_t size) {
  std::vector<std::pair<uint64_t, uint64_t>> selected;
  uint32_t count = collection.Count();
  for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
    if (collection.Select(i)) {
      Walk(collection, size);
      if (!IsLibrary(data, size)) continue;
      uint64_t start = Load32(data + 12 + 4 * i);
      uint64_t end = start + Load32(data + start + 12);
      Check(start >= 12 + 4 * uint64_t(count));
      for (auto [otherStart, otherEnd] : selected) Check(end <= otherStart || start >= otherEnd);
      selected.emplace_back(start, end);
    } else {
      uint32_t textLength = 0, binaryLength = 0;
      Check(collection.Get("VKCTIME", &textLength, nullptr, &binaryLength, nullptr) == 0);
    }
  }
}

// Writes the values into a new result file and answers what it reads back.
std::vector<Value> RoundTrip(const std::vector<Value>& values, size_t* copySize) {
  std::unique_ptr<I_VeskCollection> copy(vesk::CreateCollection(copyPath));
  Check(copy != nullptr);
  for (const Value& value : values) {
    const char* text = value.text.empty() ? nullptr : value.text.c_str();
    Check(copy->Put(value.key.c_str(), text, uint32_t(value.binary.size()), value.binary.data()) == 1);
  }
  Check(copy->Close() == 1);
  std::unique_ptr<I_VeskCollection> reopened(vesk::OpenCollection(copyPath));
  Check(reopened != nullptr);
  struct stat status;
  Check(stat(copyPath, &status) == 0);
  *copySize = size_t(status.st_size);
  return Walk(*reopened, *copySize);
}

// Sets the CRC of the result image at offset to what its bytes give, where its length allows, so
// the records behind a mutated header are read too.
void Reseal(std::vector<uint8_t>& bytes, uint64_t offset) {
  if (offset + 16 > bytes.size()) return;
  uint32_t length = Load32(&bytes[offset + 12]);
  if (length < 16 || offset + length > bytes.size()) return;
  std::unique_ptr<vesk::I_VeskFileCRC> crc(vesk::NewFileCRC());
  uint32_t value = crc->CrcOfBuffer(&bytes[offset + 12], length - 12);
  for (int i = 0; i < 4; ++i) bytes[offset + 8 + i] = uint8_t(value >> (8 * i));
}

std::vector<uint8_t> Resealed(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (IsLibrary(data, size)) {
    uint32_t count = Load32(data + 8);
    for (uint64_t i = 0; i < count && i < kMaxEntries && 16 + 4 * i <= size; ++i)
      Reseal(bytes, Load32(data + 12 + 4 * i));
  } else {
    Reseal(bytes, 0);
  }
  return bytes;
}

void Exercise(const uint8_t* data, size_t size) {
  // The ".vkl" name makes OpenCollection try the library first and the result file after it.
  WriteInput(inputPath, data, size);

  if (std::unique_ptr<I_VeskCollection> any(vesk::OpenCollection(inputPath)); any)
    WalkEveryEntry(*any, data, size);

  vesk::VeskDiskCollection file;
  if (file.Open(inputPath)) {
    std::vector<Value> values = Walk(file, size);
    size_t copySize = 0;
    Check(RoundTrip(values, &copySize) == values);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Exercise(data, size);
  std::vector<uint8_t> resealed = Resealed(data, size);
  if (!std::equal(resealed.begin(), resealed.end(), data)) Exercise(resealed.data(), resealed.size());
  return 0;
}
