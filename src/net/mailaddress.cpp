/*
 * Reduces a mail text to its bare address and answers it only when both sides of the first '@'
 * pass their character test.
 */
#include "net/mailaddress.h"

#include <cstring>

namespace vesk {
namespace {

constexpr size_t kMaxAddressBytes = 254;

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters of an unquoted local part ("atext") and the dot between its words.
bool IsLocalPartChar(char c) {
  // strchr also finds the terminating zero, so a zero byte is ruled out first.
  return IsLetterOrDigit(c) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~.", c) != nullptr);
}

bool IsDomainChar(char c) {
  return IsLetterOrDigit(c) || c == '-' || c == '.';
}

template <typename Predicate>
bool AllOf(std::string_view text, Predicate predicate) {
  for (char c : text)
    if (!predicate(c)) return false;
  return true;
}

}  // namespace

std::string PlainMailAddress(std::string_view text) {
  if (!text.empty() && text.back() == '>') {
    size_t open = text.rfind('<');
    // "Al <a@b>" has 8 bytes with '<' at 3, so the 3 bytes from 4 on remain: "a@b".
    if (open != std::string_view::npos) text = text.substr(open + 1, text.size() - open - 2);
  }
  size_t at = text.find('@');
  if (text.size() > kMaxAddressBytes || at == std::string_view::npos || at == 0 || at + 1 == text.size())
    return {};
  std::string_view local = text.substr(0, at);
  std::string_view domain = text.substr(at + 1);
  // A second '@' ends up in domain, where IsDomainChar refuses it.
  if (!AllOf(local, IsLocalPartChar) || !AllOf(domain, IsDomainChar)) return {};
  return std::string(text);
}

}  // namespace vesk
