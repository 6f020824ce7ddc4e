#include "results/diskcollection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/littleendian.h"
#include "platform/regularfile.h"
#include "platform/tempfile.h"
#include "results/filecrc.h"
#include "results/fileio.h"

namespace vesk {

namespace {

// The length field holds 32 bits: a file must not grow beyond what it can state.
constexpr uint64_t kMaxFileLength = 0xFFFFFFFFu;

}  // namespace

VeskDiskCollection::~VeskDiskCollection() {
  Close();
}

int VeskDiskCollection::Create(const char* path, ExistingFile existing) {
  Close();
  if (path == nullptr) return 0;
  std::string temporaryPath;
  int fd = CreateTemporaryBeside(path, &temporaryPath);
  if (fd < 0) return 0;
  std::memset(header_, 0, sizeof header_);
  std::memcpy(header_, kResultMagic, sizeof kResultMagic);
  if (!WriteAt(fd, 0, header_, sizeof header_)) {
    const int error = errno;
    close(fd);
    unlink(temporaryPath.c_str());
    errno = error;
    return 0;
  }
  writeMode_ = true;
  existing_ = existing;
  fd_ = fd;
  end_ = kResultHeaderSize;
  path_ = path;
  temporaryPath_ = temporaryPath;
  return 1;
}

int VeskDiskCollection::Open(const char* path) {
  Close();
  writeMode_ = false;
  if (path == nullptr) return 0;
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return 0;
  struct stat status;
  uint64_t end = 0;
  if (fstat(fd, &status) != 0 || !VerifyResultImage(fd, 0, uint64_t(status.st_size), header_, &end)) {
    close(fd);
    return 0;
  }
  fd_ = fd;
  // Bytes behind the length field have no CRC cover: the records end there.
  reader_.Attach(fd_, 0, end);
  return 1;
}

int VeskDiskCollection::Put(const char* key, const char* text, uint32_t binaryLength, const void* binary) {
  if (!writeMode_ || fd_ < 0 || key == nullptr) return 0;
  size_t keyLength = strnlen(key, kMaxKeyLength) + 1;
  if (keyLength > kMaxKeyLength) return 0;
  uint64_t textLength = text ? std::strlen(text) + 1 : 0;
  uint64_t recordLength = kRecordHeaderSize + keyLength + textLength + binaryLength;
  if (recordLength > kMaxFileLength - end_) {
    errno = EFBIG;
    return 0;
  }

  uint8_t head[kRecordHeaderSize + kMaxKeyLength];
  WriteLe32(head, uint32_t(recordLength));
  WriteLe32(head + 4, uint32_t(keyLength));
  WriteLe32(head + 8, uint32_t(textLength));
  WriteLe32(head + 12, binaryLength);
  std::memcpy(head + kRecordHeaderSize, key, keyLength);
  uint64_t at = end_;
  bool ok = WriteAt(fd_, at, head, kRecordHeaderSize + keyLength);
  at += kRecordHeaderSize + keyLength;
  if (ok && textLength > 0) ok = WriteAt(fd_, at, text, textLength);
  at += textLength;
  if (ok && binaryLength > 0) ok = WriteAt(fd_, at, binary, binaryLength);
  if (!ok) {
    // A partial record would be sealed into the file and misread: drop it. Should even that fail,
    // the next record and the seal still go to the record's start, so the length field ends the
    // file's records before the remains.
    const int error = errno;
    [[maybe_unused]] int dropped = ftruncate(fd_, off_t(end_));
    errno = error;
    return 0;
  }
  end_ += recordLength;
  return 1;
}

int VeskDiskCollection::Get(const char* key, uint32_t* textLength, char* text, uint32_t* binaryLength,
                            void* binary) {
  return reader_.Get(key, textLength, text, binaryLength, binary);
}

int VeskDiskCollection::FirstKey(char* key) {
  return reader_.FirstKey(key);
}

int VeskDiskCollection::NextKey(char* key) {
  return reader_.NextKey(key);
}

bool VeskDiskCollection::Seal() {
  WriteLe32(header_ + 8, 0);
  WriteLe32(header_ + 12, uint32_t(end_));
  if (!WriteAt(fd_, 0, header_, sizeof header_)) return false;
  if (lseek(fd_, kCrcCoverStart, SEEK_SET) < 0) return false;
  // The CRC is taken from what the file holds, so it also checks that the records read back.
  std::unique_ptr<I_VeskFileCRC> crc(NewFileCRC());
  bool complete = false;
  WriteLe32(header_ + 8, crc->CrcOfFile(fd_, uint32_t(end_ - kCrcCoverStart), &complete));
  if (!complete || !WriteAt(fd_, 0, header_, sizeof header_)) return false;
  // On disk before it replaces the previous file.
  return fsync(fd_) == 0;
}

int VeskDiskCollection::Close() {
  if (fd_ < 0) return 0;
  if (!writeMode_) {
    Release();
    return 1;
  }
  bool ok = Seal();
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && PutInPlace();
  // The caller may need to know why (a taken name).
  const int error = errno;
  if (!ok) unlink(temporaryPath_.c_str());
  Release();
  errno = error;
  return ok ? 1 : 0;
}

// Without replacing, a file system that cannot rename so still links: the link fails on a taken
// name, and the temporary name then goes.
bool VeskDiskCollection::PutInPlace() {
  if (existing_ == ExistingFile::kReplace) return rename(temporaryPath_.c_str(), path_.c_str()) == 0;
  if (renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(temporaryPath_.c_str(), path_.c_str()) != 0) return false;
  unlink(temporaryPath_.c_str());
  return true;
}

int VeskDiskCollection::Discard() {
  if (fd_ < 0) return 0;
  if (writeMode_) unlink(temporaryPath_.c_str());
  Release();
  return 1;
}

void VeskDiskCollection::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  writeMode_ = false;
  end_ = 0;
  existing_ = ExistingFile::kReplace;
  path_.clear();
  temporaryPath_.clear();
  reader_.Detach();
}

}  // namespace vesk
