#include "net/sendbenchemail.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>

#include "drive/folderfiles.h"
#include "net/mailaddress.h"
#include "net/transferworker.h"
#include "platform/codec.h"
#include "platform/regularfile.h"

namespace vesk {
namespace {

constexpr size_t kMaxSubjectBytes = 511;
const char* const kBody = "See attachements.\r\n";
const char* const kRunLogs[] = {kInitRunLog, kTestRunLog};

// One attached file, opened (a regular file, no link followed) before the mail is begun, so a
// missing one fails the send before anything reaches the server. curl reads it while it sends.
class Attachment {
 public:
  explicit Attachment(const std::string& path) : path_(path), fd_(OpenRegularFile(path.c_str(), O_RDONLY)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
  }
  ~Attachment() { close(fd_); }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  void AddTo(curl_mime* mime) const {
    curl_mimepart* part = curl_mime_addpart(mime);
    size_t slash = path_.rfind('/');
    // Only the name after the last '/' goes into the mail: "out/a.txt" is sent as "a.txt".
    curl_mime_filename(part, slash == std::string::npos ? path_.c_str() : path_.c_str() + slash + 1);
    curl_mime_type(part, "application/octet-stream");
    curl_mime_encoder(part, "base64");
    // -1 tells curl that the size is not known beforehand, so it reads until Read answers 0. No
    // free callback is given, because sendEmail owns the Attachment.
    curl_mime_data_cb(part, -1, Read, Seek, nullptr, const_cast<Attachment*>(this));
  }

 private:
  static size_t Read(char* buffer, size_t size, size_t count, void* self) {
    for (;;) {
      ssize_t got = read(static_cast<Attachment*>(self)->fd_, buffer, size * count);
      // 0 at the end of the file is also curl's sign that the part is complete.
      if (got >= 0) return size_t(got);
      if (errno != EINTR) return CURL_READFUNC_ABORT;
    }
  }
  // Lets curl go back in the file when it has to send the part again.
  static int Seek(void* self, curl_off_t offset, int origin) {
    return lseek(static_cast<Attachment*>(self)->fd_, offset, origin) < 0 ? CURL_SEEKFUNC_FAIL
                                                                          : CURL_SEEKFUNC_OK;
  }

  std::string path_;
  int fd_;
};

// "File: <result file> Vesk Version: <version>", at most 511 bytes, cut at a character boundary;
// a control byte in it would end the header line, so it becomes '?'.
std::string Subject(const std::string& resultFile, const std::string& version) {
  std::string subject = "File: " + resultFile + " Vesk Version: " + version;
  // The cut comes first; the loop after it swaps bytes one for one, so the length stays within the
  // limit.
  subject.resize(Cp936PrefixLength(subject, kMaxSubjectBytes));
  for (char& c : subject)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return subject;
}

// The header's date in the form mail expects, independent of the process's locale.
std::string DateHeader() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  // tm_mon counts from 0 and tm_year from 1900, so second 0 of the epoch gives "Date: Thu, 01 Jan
  // 1970 00:00:00 +0000".
  std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(Slist& list, const std::string& text) {
  curl_slist* appended = curl_slist_append(list.get(), text.c_str());
  // On failure the old list is unchanged and still owned by list, which frees it.
  if (!appended) throw NetworkError("curl_slist_append failed");
  // For a list that is not empty curl answers the same head again; a reset without the release
  // would free the list just extended.
  list.release();
  list.reset(appended);
}

class VeskSendBenchEmail final : public I_VeskSendBenchEmail {
 public:
  VeskSendBenchEmail(const char* mailServer, const TransferLimits& limits)
      : mailServer_(mailServer), limits_(limits) {}

  void Send(const char* resultFile, const char* sender, const char* version, const char* recipient) override {
    worker_.Join();
    resultFile_ = resultFile;
    sender_ = sender;
    version_ = version;
    recipient_ = recipient;
    worker_.Start([this] { return EmailStartThread(); });
  }
  int IsDone() override { return worker_.IsDone(); }
  int Succeeded() override { return worker_.Succeeded(); }

 private:
  bool EmailStartThread() {
    // Covers the steps of sendEmail outside its own wrapper, such as a failed curl_mime_init.
    return LoggedOnFailure("EmailStartThread", [this] { return sendEmail(); });
  }

  bool sendEmail() {
    // Declared in this order so that the transfer ends before what it refers to is freed.
    std::unique_ptr<Attachment> attachments[3];
    Slist recipients, headers;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    CurlTransfer transfer("smtp://" + mailServer_, limits_);
    // The tree can be made only now, since it needs the handle, yet its owner is declared above
    // transfer so that it is freed later.
    mime.reset(curl_mime_init(transfer.handle()));
    if (!mime) throw NetworkError("curl_mime_init failed");
    return LoggedOnFailure("sendEmail", [&] {
      std::string from = PlainMailAddress(sender_);
      if (from.empty()) from = recipient_;
      Append(headers, "From: " + from);
      Append(headers, "To: " + recipient_);
      Append(headers, "Subject: " + Subject(resultFile_, version_));
      Append(headers, DateHeader());
      Append(recipients, "<" + recipient_ + ">");

      curl_mimepart* body = curl_mime_addpart(mime.get());
      curl_mime_data(body, kBody, CURL_ZERO_TERMINATED);
      curl_mime_type(body, "text/plain");
      attachments[0] = std::make_unique<Attachment>(resultFile_);
      attachments[1] = std::make_unique<Attachment>(kRunLogs[0]);
      attachments[2] = std::make_unique<Attachment>(kRunLogs[1]);
      for (const auto& attachment : attachments) attachment->AddTo(mime.get());

      CURL* curl = transfer.handle();
      // curl copies this string, so the temporary may end with the statement; the lists and the
      // MIME tree below are not copied.
      curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
      curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
      // With a MIME body in a mail, curl writes these lines as the mail's own headers.
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits_.serverResponseSeconds);
      transfer.Perform();
      return true;
    });
  }

  std::string mailServer_;
  TransferLimits limits_;
  std::string resultFile_, sender_, version_, recipient_;
  TransferWorker worker_;
};

}  // namespace

std::unique_ptr<I_VeskSendBenchEmail> NewSendBenchEmail(const char* mailServer,
                                                        const TransferLimits& limits) {
  InitCurlOnce();
  return std::make_unique<VeskSendBenchEmail>(mailServer, limits);
}

}  // namespace vesk
