#pragma once

#include <cstdint>

namespace vesk {

class I_VeskCollection;

// A record whose binary part is a 4-byte little-endian number: the test time, the user's bus and
// spindle speed, the processor's clock.
bool PutStoredNumber(I_VeskCollection* file, const char* key, uint32_t value);
// False when the key is missing, and the value is left as it was. A shorter binary part reads as if
// filled up with zero bytes; of a longer one the first 4 bytes count.
bool GetStoredNumber(I_VeskCollection* result, const char* key, uint32_t* value);

}  // namespace vesk
