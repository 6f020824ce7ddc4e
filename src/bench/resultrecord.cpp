/*
 * Stores a result block with one Put and loads it with two Gets, the first for the lengths alone,
 * so that accept can refuse a record before memory is allocated for it.
 */
#include "bench/resultrecord.h"

#include "results/collection.h"

namespace vesk {

bool SaveResultRecord(I_VeskCollection* collection, const char* key, const char* text,
                      const std::vector<uint8_t>& block) {
  return collection->Put(key, text, uint32_t(block.size()), block.empty() ? nullptr : block.data()) != 0;
}

std::optional<std::vector<uint8_t>> LoadResultBlock(I_VeskCollection* collection, const char* key,
                                                    const std::function<bool(uint32_t length)>& accept) {
  uint32_t textLength = 0;
  uint32_t stored = 0;
  if (!collection->Get(key, &textLength, nullptr, &stored, nullptr)) return std::nullopt;
  if (stored == 0 || !accept(stored)) return std::nullopt;
  std::vector<uint8_t> block(stored);
  uint32_t length = stored;
  textLength = 0;
  // A block whose length differs from the first answer is refused, even when this Get succeeds.
  if (!collection->Get(key, &textLength, nullptr, &length, block.data()) || length != stored)
    return std::nullopt;
  return block;
}

}  // namespace vesk
