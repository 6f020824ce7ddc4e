#pragma once

#include <memory>

#include "net/curltransfer.h"

namespace vesk {

// Mails a saved result file with the run logs "veskinit.log" and "vesktest.log" on a worker thread
// of its own. Started once with Send; the caller polls IsDone and, once it answers 1, reads
// Succeeded. Failures go to the run log as exception lines.
class I_VeskSendBenchEmail {
 public:
  virtual ~I_VeskSendBenchEmail() = default;
  // The texts are copied. sender is the From address; when it names no plain mail address, the
  // recipient (the results mailbox) sends the mail.
  virtual void Send(const char* resultFile, const char* sender, const char* version,
                    const char* recipient) = 0;
  virtual int IsDone() = 0;
  virtual int Succeeded() = 0;
};

// mailServer is "host" or "host:port" (port 25 when none is given); plain SMTP, no login.
std::unique_ptr<I_VeskSendBenchEmail> NewSendBenchEmail(const char* mailServer,
                                                        const TransferLimits& limits = {});

}  // namespace vesk
