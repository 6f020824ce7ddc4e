#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopbackserver.h"

namespace vesk::testing {

// An SMTP server on 127.0.0.1 that accepts every mail and keeps it: the envelope and the message
// as it arrived after DATA (dot-stuffing undone). A sink made with greets false accepts the
// connection and never says a word.
class SmtpSink {
 public:
  struct Mail {
    std::string mailFrom;  // the MAIL FROM argument, as "<a@b.c>"
    std::vector<std::string> recipients;
    std::string message;
  };

  explicit SmtpSink(bool greets = true);

  std::vector<Mail> Mails() const;
  int Connections() const { return server_->Connections(); }
  std::string Host() const { return server_->Address(); }

 private:
  void Converse(int fd, LoopbackServer& server);

  const bool greets_;
  mutable std::mutex lock_;
  std::vector<Mail> mails_;
  std::unique_ptr<LoopbackServer> server_;
};

}  // namespace vesk::testing
