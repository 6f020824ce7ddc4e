#include "platform/codec.h"

#include <iconv.h>

#include <cerrno>

namespace vesk {
namespace {

// Converts with iconv; on an unconvertible or invalid input sequence, writes replacement and skips
// one input character (for UTF-8 input: one whole sequence; for CP936: one byte or one pair).
std::string Convert(const char* to, const char* from, std::string_view input, std::string_view replacement,
                    std::size_t (*skip)(std::string_view rest)) {
  std::string output;
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return std::string(input);
  output.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    output.append(buffer, std::size_t(out - buffer));
    if (rc == std::size_t(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ (no mapping or invalid) or EINVAL (incomplete at the end).
      output.append(replacement);
      std::size_t n = skip(std::string_view(in, inLeft));
      in += n;
      inLeft -= n;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return output;
}

std::size_t Utf8SequenceLength(std::string_view rest) {
  unsigned char lead = static_cast<unsigned char>(rest[0]);
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::size_t i = 1;
  while (i < n && i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) ++i;
  return i;
}

bool IsCp936Lead(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}

std::size_t Cp936CharacterLength(std::string_view rest) {
  return IsCp936Lead(static_cast<unsigned char>(rest[0])) && rest.size() >= 2 ? 2 : 1;
}

}  // namespace

std::string Utf8ToCp936(std::string_view utf8) {
  return Convert("CP936", "UTF-8", utf8, "?", Utf8SequenceLength);
}

std::string Cp936ToUtf8(std::string_view cp936) {
  return Convert("UTF-8", "CP936", cp936, "\xEF\xBF\xBD", Cp936CharacterLength);
}

std::size_t Cp936PrefixLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t position = 0;
  while (position < maxBytes) {
    std::size_t next = position + (IsCp936Lead(static_cast<unsigned char>(text[position])) ? 2 : 1);
    if (next > maxBytes) break;
    position = next;
  }
  return position;
}

}  // namespace vesk
