#include "report/storedtext.h"

#include <cstring>
#include <vector>

#include "platform/codec.h"
#include "results/collection.h"

namespace vesk {

std::string StoredText(I_VeskCollection* result, const char* key, uint32_t bufferBytes) {
  const uint32_t bound = bufferBytes - 1;
  // One byte beyond the bound shows whether the cut falls inside a double-byte character.
  std::vector<char> buffer(bufferBytes + 1, 0);
  uint32_t length = bound + 1, noBinary = 0;
  if (!result->Get(key, &length, buffer.data(), &noBinary, nullptr)) return {};
  std::string text(buffer.data(), strnlen(buffer.data(), bound + 1));
  text.resize(Cp936PrefixLength(text, bound));
  return text;
}

}  // namespace vesk
