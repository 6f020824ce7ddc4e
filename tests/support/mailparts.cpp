/*
 * Splits a raw mail message into its parts and decodes them, so tests can compare attachments with
 * the original bytes. MimeParts reads the boundary from the message's Content-Type, cuts the text
 * between boundary lines, and undoes base64 where a part's own headers name it. Header lookup and
 * parameter extraction are shared by the message and its parts.
 */
#include "support/mailparts.h"

#include <strings.h>

namespace vesk::testing {
namespace {

std::string Base64Decoded(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string decoded;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    size_t value = kAlphabet.find(c);
    if (value == std::string::npos) continue;  // line ends and padding
    // Six bits enter per character and a byte leaves once eight are waiting. For "TQ==", T is 19
    // and Q is 16, giving 1232 with 12 bits; shifted right by 4 that is 77, "M", and the 4 left
    // over are dropped.
    bits = (bits << 6) | unsigned(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      decoded += char((bits >> count) & 0xFF);
    }
  }
  return decoded;
}

// The parameter name="value" (or name=value) of a header value.
std::string Parameter(const std::string& value, const std::string& name) {
  size_t at = value.find(name + "=");
  if (at == std::string::npos) return {};
  at += name.size() + 1;
  if (value[at] == '"') return value.substr(at + 1, value.find('"', at + 1) - at - 1);
  return value.substr(at, value.find_first_of("; \r\n", at) - at);
}

}  // namespace

std::string HeaderValue(const std::string& headers, const std::string& name) {
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string::npos) end = headers.size();
    // The name counts only at the start of a line and directly before a colon, so the same word
    // inside another header's value is not matched.
    if (headers.size() > start + name.size() && headers[start + name.size()] == ':' &&
        strncasecmp(headers.c_str() + start, name.c_str(), name.size()) == 0) {
      std::string value = headers.substr(start + name.size() + 1, end - start - name.size() - 1);
      // Folded continuation lines start with white space.
      while (end + 2 < headers.size() && (headers[end + 2] == ' ' || headers[end + 2] == '\t')) {
        size_t next = headers.find("\r\n", end + 2);
        if (next == std::string::npos) next = headers.size();
        value += headers.substr(end + 2, next - end - 2);
        end = next;
      }
      size_t first = value.find_first_not_of(' ');
      return first == std::string::npos ? std::string() : value.substr(first);
    }
    start = end + 2;
  }
  return {};
}

std::string MessageHeaders(const std::string& message) {
  // Adding 2 keeps the line end of the last header but not the blank line, so every header line
  // ends in CR LF.
  return message.substr(0, message.find("\r\n\r\n") + 2);
}

std::vector<MailPart> MimeParts(const std::string& message) {
  std::vector<MailPart> parts;
  const std::string boundary =
      "--" + Parameter(HeaderValue(MessageHeaders(message), "Content-Type"), "boundary");
  size_t at = message.find(boundary);
  while (at != std::string::npos) {
    size_t start = at + boundary.size();
    // A boundary followed by two dashes closes the message; whatever comes after it is ignored.
    if (message.compare(start, 2, "--") == 0) break;
    size_t next = message.find("\r\n" + boundary, start);
    // A part with no boundary after it is incomplete and is left out.
    if (next == std::string::npos) break;
    // The 2 skips the line end after the boundary. The line end before the next boundary belongs
    // to the delimiter, so it is not counted in the body.
    std::string part = message.substr(start + 2, next - start - 2);
    size_t split = part.find("\r\n\r\n");
    MailPart parsed{part.substr(0, split + 2), part.substr(split + 4)};
    if (strcasecmp(HeaderValue(parsed.headers, "Content-Transfer-Encoding").c_str(), "base64") == 0)
      parsed.body = Base64Decoded(parsed.body);
    parts.push_back(parsed);
    // Steps over that line end so that the position is again on a boundary, as the loop expects.
    at = next + 2;
  }
  return parts;
}

std::string AttachmentName(const MailPart& part) {
  return Parameter(HeaderValue(part.headers, "Content-Disposition"), "filename");
}

}  // namespace vesk::testing
