/*
 * Reads one text value from a stored result, ending it at the first zero byte and then at the
 * length Cp936PrefixLength allows; a failed Get gives an empty string.
 */
#include "views/storedtext.h"

#include <cstring>
#include <vector>

#include "platform/codec.h"
#include "results/collection.h"

namespace vesk {

std::string StoredText(I_VeskCollection* result, const char* key, uint32_t bufferBytes) {
  std::vector<char> buffer(bufferBytes, 0);
  uint32_t length = bufferBytes - 1, noBinary = 0;
  if (!result->Get(key, &length, buffer.data(), &noBinary, nullptr)) return {};
  std::string text(buffer.data(), strnlen(buffer.data(), bufferBytes - 1));
  text.resize(Cp936PrefixLength(text, text.size()));
  return text;
}

}  // namespace vesk
