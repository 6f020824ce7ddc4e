#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "bench/benchmark.h"
#include "support/memorycollection.h"

namespace vesk {
namespace {

// A stored block whose every byte differs, loaded and saved again, comes back byte for byte: no field
// is dropped, moved or narrowed on one side only. (The burst record's test saves what it loaded.)
TEST(SavedRecords, LoadThenSaveGivesBackEveryByte) {
  struct Case {
    const char* name;
    std::unique_ptr<I_Benchmark> (*make)();
    size_t blockBytes;
  } cases[] = {
      {"processor load", [] { return NewCpuBenchmark({}); }, 40},
      {"random access", [] { return NewRAccessBenchmark({}); }, 32},
      {"three zones", [] { return NewDiskRwBenchmark({}); }, 3 * 32},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block(c.blockBytes);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i + 1);
    testing::MemoryCollection collection;
    collection.SetData("STORED", block);
    std::unique_ptr<I_Benchmark> loaded = c.make();
    ASSERT_TRUE(loaded->Load(&collection, "STORED")) << c.name;
    ASSERT_TRUE(loaded->Save(&collection, "SAVED")) << c.name;
    EXPECT_EQ(collection.Find("SAVED")->data, block) << c.name;
  }
}

}  // namespace
}  // namespace vesk
