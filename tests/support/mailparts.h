#pragma once

#include <string>
#include <vector>

namespace vesk::testing {

// A message as an SMTP sink received it, taken apart the way a mail reader does.
struct MailPart {
  std::string headers;  // the header lines, each ending in CR LF
  std::string body;     // decoded when the part is base64
};

// The value of the first header called name (case-insensitive), unfolded; empty when missing.
std::string HeaderValue(const std::string& headers, const std::string& name);
// The message's own headers.
std::string MessageHeaders(const std::string& message);
// The parts of a multipart message, in order.
std::vector<MailPart> MimeParts(const std::string& message);
// The filename parameter of a part's Content-Disposition.
std::string AttachmentName(const MailPart& part);

}  // namespace vesk::testing
