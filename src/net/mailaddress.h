#pragma once

#include <string>
#include <string_view>

namespace vesk {

// The mail address that text names, for the SMTP envelope and the From header: the text inside a
// final "<...>" when there is one (a display name before it is dropped), else the whole text. It is
// answered only when it is a plain address: a local part of the characters a mail address may hold
// unquoted and '.', exactly one '@', a domain of letters, digits, '-' and '.', at most 254 bytes in
// all. Anything else (a line break, a stray '<', a second '@') answers empty text, so no command
// and no header can be smuggled in through it.
std::string PlainMailAddress(std::string_view text);

}  // namespace vesk
