#pragma once

#include <cstdint>
#include <memory>

namespace vesk {

// A container of stored results, each a list of keyed records with an optional text and an
// optional binary value: a single result file or a read-only result library.
class I_VeskCollection {
 public:
  // Closes the file; a file being written is sealed and put in place (as Close).
  virtual ~I_VeskCollection() = default;
  virtual uint32_t Count() = 0;
  virtual int Select(uint32_t index) = 0;
  virtual int Put(const char* key, const char* text, uint32_t binaryLength, const void* binary) = 0;
  // Lengths are in/out: 0 asks for the stored length; above 0 copies at most that many bytes and
  // answers the stored length. Buffers may be null only where their length is 0.
  virtual int Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength,
                  void* binary) = 0;
  // Key buffers hold 128 bytes.
  virtual int FirstKey(char* key) = 0;
  virtual int NextKey(char* key) = 0;
  // A new result file is written under a temporary name. Close seals it and renames it over its
  // path, answering 1 only when both succeeded; Discard drops it and leaves any file at the path as
  // it was. For a container opened for reading both only close it.
  virtual int Close() = 0;
  virtual int Discard() = 0;
};

inline constexpr uint32_t kKeyBufferSize = 128;

// What Close of a new result file does with a file that already has its name.
enum class ExistingFile { kReplace, kKeep };

// A new result file at path (null when it cannot be created). With kKeep, Close never replaces a
// file of that name: it fails, errno EEXIST, and the new file is dropped.
std::unique_ptr<I_VeskCollection> CreateCollection(const char* path,
                                                   ExistingFile existing = ExistingFile::kReplace);
// An existing result file or library, verified (null when neither opens).
std::unique_ptr<I_VeskCollection> OpenCollection(const char* path);

}  // namespace vesk
