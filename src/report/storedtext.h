#pragma once

#include <cstdint>
#include <string>

namespace vesk {

class I_VeskCollection;

// The text record of key as read into a buffer of bufferBytes bytes, its terminating zero included:
// a longer text is cut, never inside a character. Empty when the key is missing.
std::string StoredText(I_VeskCollection* result, const char* key, uint32_t bufferBytes);

}  // namespace vesk
