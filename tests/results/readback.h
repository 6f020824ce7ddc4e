#pragma once

// Reading a collection back in tests: its keys in order, a key's text, whether a key is found.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "results/collection.h"

namespace vesk::testing {

using Collection = std::unique_ptr<I_VeskCollection>;

// The keys of the current result from FirstKey to the end, which leaves the buffer empty.
inline std::vector<std::string> Keys(I_VeskCollection& collection) {
  std::vector<std::string> keys;
  char key[kKeyBufferSize];
  for (int more = collection.FirstKey(key); more; more = collection.NextKey(key)) keys.push_back(key);
  EXPECT_STREQ(key, "");
  return keys;
}

// The text stored under key, or "<none>".
inline std::string TextOf(I_VeskCollection& collection, const char* key) {
  char text[64] = {};
  uint32_t textLength = sizeof text - 1, binaryLength = 0;
  if (!collection.Get(key, &textLength, text, &binaryLength, nullptr)) return "<none>";
  return text;
}

// What Get answers for a size query of key.
inline int Found(I_VeskCollection& collection, const char* key) {
  uint32_t textLength = 0, binaryLength = 0;
  return collection.Get(key, &textLength, nullptr, &binaryLength, nullptr);
}

}  // namespace vesk::testing
