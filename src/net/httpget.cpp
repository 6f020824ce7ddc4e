#include "net/httpget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "net/transferworker.h"
#include "platform/tempfile.h"

namespace vesk {
namespace {

// The file a download writes: a temporary file beside the target until Commit renames it over the
// target, so an interrupted download never leaves part of a file under the target's name.
class DownloadTarget {
 public:
  DownloadTarget(const std::string& path, int64_t maxBytes) : path_(path), room_(maxBytes) {
    fd_ = CreateTemporaryBeside(path, &temporary_);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
  }
  ~DownloadTarget() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temporary_.c_str());
  }
  DownloadTarget(const DownloadTarget&) = delete;
  DownloadTarget& operator=(const DownloadTarget&) = delete;

  // False, so curl ends the transfer, when the body outgrows its limit or the file cannot be written.
  bool Write(const char* data, size_t size) {
    if (int64_t(size) > room_) {
      overflowed_ = true;
      return false;
    }
    room_ -= int64_t(size);
    while (size > 0) {
      ssize_t written = write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      size -= size_t(written);
    }
    return true;
  }

  bool Overflowed() const { return overflowed_; }

  void Commit() {
    // fsync comes before the rename, so the target's name is not given to data the disk has not
    // yet taken.
    if (fsync(fd_) != 0) Fail();
    int closed = close(fd_);
    // Cleared before either failure can throw, so the destructor does not close the descriptor a
    // second time.
    fd_ = -1;
    if (closed != 0 || rename(temporary_.c_str(), path_.c_str()) != 0) Fail();
    committed_ = true;
  }

 private:
  [[noreturn]] void Fail() { throw std::system_error(errno, std::generic_category(), path_); }

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  int64_t room_;  // bytes the body may still take
  bool overflowed_ = false;
  bool committed_ = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* target) {
  // An answer other than the size handed over makes curl end the transfer with a write error.
  return static_cast<DownloadTarget*>(target)->Write(data, size * count) ? size * count : 0;
}

class VeskHttpGet final : public I_VeskHttpGet {
 public:
  explicit VeskHttpGet(const TransferLimits& limits) : limits_(limits) {}

  void Get(const char* url, const char* localPath) override {
    worker_.Join();
    url_ = url;
    localPath_ = localPath;
    worker_.Start([this] { return HttpGetStartThread(); });
  }
  int IsDone() override { return worker_.IsDone(); }
  int Succeeded() override { return worker_.Succeeded(); }

 private:
  bool HttpGetStartThread() {
    // Catches what doGet's inner wrapper does not cover: a failing CurlTransfer or DownloadTarget
    // constructor.
    return LoggedOnFailure("HttpGetStartThread", [this] { return doGet(); });
  }

  bool doGet() {
    CurlTransfer transfer(url_, limits_);
    // Made before the request: when it cannot be made, no request is sent.
    DownloadTarget target(localPath_, limits_.maxBodyBytes);
    bool ok = LoggedOnFailure("doGet", [&] {
      curl_easy_setopt(transfer.handle(), CURLOPT_WRITEFUNCTION, WriteBody);
      curl_easy_setopt(transfer.handle(), CURLOPT_WRITEDATA, &target);
      // Refuses a declared Content-Length beyond the limit before any of the body is written; the
      // target counts what actually arrives.
      curl_easy_setopt(transfer.handle(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBodyBytes));
      try {
        transfer.Perform();
      } catch (const NetworkError&) {
        // curl names a body cut off at the limit a write error, as it would a full disk.
        if (target.Overflowed())
          throw NetworkError("body larger than " + std::to_string(limits_.maxBodyBytes) + " bytes");
        throw;
      }
      long status = 0;
      curl_easy_getinfo(transfer.handle(), CURLINFO_RESPONSE_CODE, &status);
      if (status < 200 || status > 299) throw NetworkError("HTTP status " + std::to_string(status));
      target.Commit();
      return true;
    });
    if (!ok) unlink(localPath_.c_str());
    return ok;
  }

  TransferLimits limits_;
  std::string url_;
  std::string localPath_;
  TransferWorker worker_;
};

}  // namespace

std::unique_ptr<I_VeskHttpGet> NewHttpGet(const TransferLimits& limits) {
  InitCurlOnce();
  return std::make_unique<VeskHttpGet>(limits);
}

}  // namespace vesk
