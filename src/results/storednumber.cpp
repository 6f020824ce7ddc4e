#include "results/storednumber.h"

#include "platform/littleendian.h"
#include "results/collection.h"

namespace vesk {

bool PutStoredNumber(I_VeskCollection* file, const char* key, uint32_t value) {
  uint8_t bytes[4];
  WriteLe32(bytes, value);
  return file->Put(key, nullptr, sizeof bytes, bytes) != 0;
}

bool GetStoredNumber(I_VeskCollection* result, const char* key, uint32_t* value) {
  uint8_t bytes[4] = {};
  uint32_t noText = 0, length = sizeof bytes;
  if (!result->Get(key, &noText, nullptr, &length, bytes)) return false;
  *value = ReadLe32(bytes);
  return true;
}

}  // namespace vesk
