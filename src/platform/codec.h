#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// Every narrow text of the program is code page 936. Linux texts (paths, device and model names)
// are UTF-8; these convert between the two.

// UTF-8 to CP936. Characters CP936 lacks, and invalid UTF-8 sequences, become '?'.
std::string Utf8ToCp936(std::string_view utf8);

// CP936 to UTF-8. Bytes that are not valid CP936 become U+FFFD.
std::string Cp936ToUtf8(std::string_view cp936);

// The length of the longest prefix of text, at most maxBytes bytes, that does not end in the
// middle of a double-byte character (so a cut moves back one byte rather than split one).
std::size_t Cp936PrefixLength(std::string_view text, std::size_t maxBytes);

}  // namespace vesk
