/*
 * Saves a drive's description into an in-memory collection and checks the keys, their order and
 * the stored bytes. Each key is a prefix, or 2KDEVINFO when the prefix is null, followed by a
 * fixed suffix. The answer is 1 only when all five puts succeed, but one failed put doesn't stop
 * the rest. A prefix that is too long is refused before anything is written.
 */
#include "drive/deviceinforecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/littleendian.h"
#include "support/memorycollection.h"
#include "support/recordeddrive.h"

namespace vesk {
namespace {

// The two descriptors differ in both length and fill byte, so storing one under the other's key
// would be noticed.
const std::vector<uint8_t> kDevice(44, 0xDD);
const std::vector<uint8_t> kAdapter(32, 0xAA);

int Save(testing::MemoryCollection& collection, const char* prefix, testing::RecordedDrive& drive) {
  return SaveDeviceDescription(&collection, prefix, drive, {kDevice, kAdapter, "hid-text", "/dev/sdz"});
}

TEST(DeviceDescription, WritesTheFiveValuesInOrder) {
  testing::RecordedDrive drive;
  drive.record = testing::DistinctRecord();
  testing::MemoryCollection collection;
  ASSERT_EQ(Save(collection, nullptr, drive), 1);
  EXPECT_EQ(collection.putKeys, (std::vector<std::string>{"2KDEVINFO-sdd", "2KDEVINFO-add", "2KDEVINFO-hid",
                                                          "2KDEVINFO-dpath", "2KDEVINFO-data"}));
  EXPECT_EQ(collection.Find("2KDEVINFO-sdd")->data, kDevice);
  EXPECT_EQ(collection.Find("2KDEVINFO-add")->data, kAdapter);
  EXPECT_EQ(collection.Find("2KDEVINFO-hid")->text, "hid-text");
  EXPECT_EQ(collection.Find("2KDEVINFO-dpath")->text, "/dev/sdz");
  const std::vector<uint8_t>& record = collection.Find("2KDEVINFO-data")->data;
  ASSERT_EQ(record.size(), 56u);
  // The record is 56 bytes, little-endian: eight 32-bit fields at offsets 0 to 28, then three
  // 64-bit fields at 32, 40 and 48. The distinct values reveal two fields that changed places.
  struct Field {
    uint32_t offset;
    uint64_t value;
    int width;
  } fields[] = {{0, 1, 4},
                {4, 2, 4},
                {8, 3, 4},
                {12, 4, 4},
                {16, 5, 4},
                {20, 6, 4},
                {24, 4096, 4},
                {28, 0, 4},
                {32, 0x123456789ull, 8},
                {40, 0x1111111122222222ull, 8},
                {48, 0x3333333344444444ull, 8}};
  for (const Field& f : fields) {
    // The width picks the read, so a 64-bit field is compared in full, upper half included.
    uint64_t stored = f.width == 4 ? ReadLe32(&record[f.offset]) : ReadLe64(&record[f.offset]);
    EXPECT_EQ(stored, f.value) << "offset " << f.offset;
  }
}

TEST(DeviceDescription, AFailedPutIsFollowedByTheOthers) {
  testing::RecordedDrive drive;
  testing::MemoryCollection collection;
  collection.failKeys = {"2KDEVINFO-add"};
  EXPECT_EQ(Save(collection, nullptr, drive), 0);
  // The refused put is counted as well, which shows that all five were attempted.
  EXPECT_EQ(collection.putKeys.size(), 5u);
  EXPECT_NE(collection.Find("2KDEVINFO-data"), nullptr);
}

TEST(DeviceDescription, APrefixMustLeaveRoomForTheKeys) {
  testing::RecordedDrive drive;
  struct Case {
    size_t prefixLength;
    int answer;
    size_t puts;
  } cases[] = {{121, 1, 5}, {122, 0, 0}};
  for (const Case& c : cases) {
    testing::MemoryCollection collection;
    std::string prefix(c.prefixLength, 'P');
    EXPECT_EQ(Save(collection, prefix.c_str(), drive), c.answer) << c.prefixLength;
    EXPECT_EQ(collection.putKeys.size(), c.puts) << c.prefixLength;
    if (c.puts) {
      EXPECT_EQ(collection.putKeys[3], prefix + "-dpath");  // 127 characters, the longest key
    }
  }
}

TEST(DeviceDescription, DriveWithoutDescriptorsStoresValuesWithoutData) {
  testing::RecordedDrive drive;
  testing::MemoryCollection collection;
  // Empty descriptors are no failure: their keys are still written, with no bytes, and the answer
  // stays 1.
  EXPECT_EQ(SaveDeviceDescription(&collection, "X", drive, {{}, {}, "h", "p"}), 1);
  EXPECT_TRUE(collection.Find("X-sdd")->data.empty());
  EXPECT_TRUE(collection.Find("X-add")->data.empty());
}

}  // namespace
}  // namespace vesk
