#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vesk {

class I_VeskCollection;

// One result record: key, parameters text and result block, as Put stores them.
bool SaveResultRecord(I_VeskCollection* collection, const char* key, const char* text,
                      const std::vector<uint8_t>& block);

// The result block of record key when the record exists and its block has a length that accept
// allows. The lengths are asked for first and the block read into fresh memory, so a refused record
// leaves whatever the caller holds untouched. A record without a block is refused.
std::optional<std::vector<uint8_t>> LoadResultBlock(I_VeskCollection* collection, const char* key,
                                                    bool (*accept)(uint32_t length));

}  // namespace vesk
