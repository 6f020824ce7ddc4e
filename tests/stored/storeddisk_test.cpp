#include "stored/storeddisk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drive/drivedescription.h"
#include "platform/littleendian.h"
#include "support/memorycollection.h"
#include "support/recordeddrive.h"

namespace vesk {
namespace {

// The values a test run stores for a drive: a 44-byte device descriptor with bus type 10.
testing::MemoryCollection SavedResult(const DeviceInfoRecord& record = testing::DistinctRecord()) {
  testing::RecordedDrive drive;
  drive.record = record;
  std::vector<uint8_t> device(44, 0);
  // Bytes 28 to 31 of the descriptor carry the bus type; the bytes around them stay zero.
  WriteLe32(&device[28], 10);
  std::vector<uint8_t> adapter(32, 7);
  testing::MemoryCollection collection;
  SaveDeviceDescription(&collection, nullptr, drive, {device, adapter, "物理设备 0", "/dev/sda"});
  // DRIVEID is not among the values SaveDeviceDescription stores, so it is added separately, and
  // without a prefix.
  collection.SetText("DRIVEID", "ATA Model 1.0");
  return collection;
}

// A null prefix selects the standard one, "2KDEVINFO". The caller keeps the collection, which is a
// local of the test and outlives the drive.
std::unique_ptr<I_VeskDevice> Load(testing::MemoryCollection& collection, const char* prefix = nullptr) {
  return std::unique_ptr<I_VeskDevice>(NewWin2kStoredDisk(&collection, prefix));
}

// The flags are 1 to 6 and the larger numbers all differ, so two fields swapped in saving or
// loading would be noticed.
TEST(StoredDisk, AnswersWhatTheLiveDriveSaved) {
  testing::MemoryCollection collection = SavedResult();
  std::unique_ptr<I_VeskDevice> drive = Load(collection);
  ASSERT_NE(drive, nullptr);
  EXPECT_STREQ(drive->GetDescription(), "ATA Model 1.0");
  EXPECT_STREQ(drive->GetDriveLetters(), "");
  EXPECT_EQ(drive->GetBusType(), 10u);
  EXPECT_EQ(drive->IsRemovable(), 1);
  EXPECT_EQ(drive->GetReservedFlagA(), 2);
  EXPECT_EQ(drive->HasMedia(), 3);
  EXPECT_EQ(drive->GetReservedFlagB(), 4);
  EXPECT_EQ(drive->IsWritable(), 5);
  EXPECT_EQ(drive->GetReservedFlagC(), 6);
  EXPECT_EQ(drive->GetBytesPerSector(), 4096u);
  EXPECT_EQ(drive->GetSectorCount(), 0x123456789ull);
  EXPECT_EQ(drive->GetReservedValue(0), 0x1111111122222222ull);
  EXPECT_EQ(drive->GetReservedValue(1), 0x3333333344444444ull);
  // Index 2 gives the same value as index 1; the record holds no third one.
  EXPECT_EQ(drive->GetReservedValue(2), 0x3333333344444444ull);
  char buffer[16] = {};
  EXPECT_EQ(drive->ReservedOperationA(), 0);
  EXPECT_EQ(drive->ReservedOperationB(), 0);
  EXPECT_EQ(drive->ReadSectors(0, 1, buffer), 0);
  // Operations that would need the device answer 0, here even for a count of zero sectors.
  EXPECT_EQ(drive->WriteSectors(0, 0, buffer), 0);
  EXPECT_EQ(drive->EnableWrite(1, 4096, 0), 0);
  EXPECT_EQ(drive->DisableWrite(), 0);
  EXPECT_EQ(drive->FlushCache(), 0);
  testing::MemoryCollection other;
  // A stored drive does not save itself again: the call answers 0 and must not have put a single
  // key.
  EXPECT_EQ(drive->SaveToCollection(&other, nullptr), 0);
  EXPECT_TRUE(other.putKeys.empty());
}

TEST(StoredDisk, NeedsEveryRequiredValue) {
  for (const char* key :
       {"2KDEVINFO-sdd", "2KDEVINFO-add", "2KDEVINFO-hid", "2KDEVINFO-dpath", "2KDEVINFO-data", "DRIVEID"}) {
    // A new collection for each key, so exactly one value is missing at a time.
    testing::MemoryCollection collection = SavedResult();
    collection.Remove(key);
    EXPECT_EQ(Load(collection), nullptr) << key;
  }
}

// A wrong length does not prevent the drive; the value is just left out. A record of 55 or 57
// bytes is ignored as a whole, which shows as sector count 0, while 56 is taken. An adapter value
// of 31 or 33 bytes leaves the record's sector count untouched.
TEST(StoredDisk, TakesAdapterAndRecordOnlyOfTheirOwnLength) {
  struct Case {
    const char* key;
    size_t length;
    uint64_t sectorCount;  // the record's, 0 when it was not taken
  } cases[] = {
      {"2KDEVINFO-add", 31, 0x123456789ull},  {"2KDEVINFO-add", 32, 0x123456789ull},
      {"2KDEVINFO-add", 33, 0x123456789ull},  {"2KDEVINFO-data", 55, 0},
      {"2KDEVINFO-data", 56, 0x123456789ull}, {"2KDEVINFO-data", 57, 0},
  };
  for (const Case& c : cases) {
    testing::MemoryCollection collection = SavedResult();
    std::vector<uint8_t> data = collection.Find(c.key)->data;
    // Shortens the saved value or pads it with zeros, so the bytes it keeps are still valid and
    // the length alone decides.
    data.resize(c.length, 0);
    collection.SetData(c.key, data);
    std::unique_ptr<I_VeskDevice> drive = Load(collection);
    ASSERT_NE(drive, nullptr) << c.key << " " << c.length;
    EXPECT_EQ(drive->GetSectorCount(), c.sectorCount) << c.key << " " << c.length;
    char text[kDriveDescriptionBufferSize];
    FormatDriveDescription(drive.get(), text);
    // Without the record there are no sectors, and the list text then says that no medium is
    // present. The empty brackets in front stand where the drive letters would be.
    if (!c.sectorCount) {
      EXPECT_STREQ(text, "() ATA Model 1.0 (无介质)");
    }
  }
}

TEST(StoredDisk, BusTypeNeedsTheWholeField) {
  struct Case {
    size_t length;
    uint32_t bus;
  } cases[] = {{0, 0}, {31, 0}, {32, 10}};
  // The field ends at byte 31, so 32 bytes are the shortest descriptor that holds it. With 31
  // bytes the answer is 0 and not a number made of three bytes.
  for (const Case& c : cases) {
    testing::MemoryCollection collection = SavedResult();
    std::vector<uint8_t> device = collection.Find("2KDEVINFO-sdd")->data;
    device.resize(c.length);
    collection.SetData("2KDEVINFO-sdd", device);
    std::unique_ptr<I_VeskDevice> drive = Load(collection);
    ASSERT_NE(drive, nullptr) << c.length;
    EXPECT_EQ(drive->GetBusType(), c.bus) << c.length;
  }
}

// A text keeps at most 1023 bytes, and one less if the cut would fall inside a double-byte
// character: 1022 letters and one such character shrink to the 1022 letters. A NUL inside the
// stored text ends it.
TEST(StoredDisk, TextsAreBoundedAndTerminated) {
  std::string longAscii(2000, 'a');
  std::string splitPair = std::string(1022, 'a') + "中";  // a cut at 1023 bytes would split the pair
  struct Case {
    std::string stored;
    std::string expected;
  } cases[] = {
      {"", ""},
      {longAscii, std::string(1023, 'a')},
      {splitPair, std::string(1022, 'a')},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    testing::MemoryCollection collection = SavedResult();
    collection.SetText("DRIVEID", c.stored);
    // The second text gets the same contents to show that an overlong or empty one does not stop
    // the drive from loading.
    collection.SetText("2KDEVINFO-hid", c.stored);
    std::unique_ptr<I_VeskDevice> drive = Load(collection);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->GetDescription(), c.expected);
  }
}

TEST(StoredDisk, ReadsUnderTheCallersPrefix) {
  testing::MemoryCollection collection = SavedResult();
  // Swaps the nine characters of the standard prefix and keeps the rest, so "2KDEVINFO-sdd"
  // becomes "OTHER-sdd". DRIVEID keeps its name, and loading with "OTHER" still finds it.
  for (testing::MemoryCollection::Value& value : collection.values)
    if (value.key.rfind("2KDEVINFO", 0) == 0) value.key = "OTHER" + value.key.substr(9);
  EXPECT_EQ(Load(collection), nullptr);
  EXPECT_NE(Load(collection, "OTHER"), nullptr);
  // Nothing is stored under this prefix, and its "-dpath" key would have 128 characters, one over
  // the limit.
  EXPECT_EQ(Load(collection, std::string(122, 'P').c_str()), nullptr);
}

// A stored RAIDLEVEL, even 0, replaces the DRIVEID text by one built from the RAID values. Missing
// numbers count as 0 and missing texts as empty, so the level alone gives bus UNKNOWN and "0x " at
// the end. Bus 11 has no name and leaves its place empty, unlike bus 0.
TEST(StoredDisk, DescribesARaidArray) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, uint32_t>> numbers;
    std::vector<std::pair<const char*, std::string>> texts;
    std::string expected;
  } cases[] = {
      {"level only", {{"RAIDLEVEL", 0}}, {}, "RAID(0): UNKNOWN, , 0x "},
      {"every value",
       {{"RAIDLEVEL", 5}, {"RAIDCOUNT", 4}, {"RAIDDRBUS", 3}},
       {{"RAIDCONTROLLER", "Array Ctl"}, {"RAIDDRIVES", "Disk 80GB"}},
       "RAID(5): ATA, Array Ctl, 4x Disk 80GB"},
      {"bus without a name", {{"RAIDLEVEL", 1}, {"RAIDCOUNT", 2}, {"RAIDDRBUS", 11}}, {}, "RAID(1): , , 2x "},
  };
  for (const Case& c : cases) {
    testing::MemoryCollection collection = SavedResult();
    for (auto& [key, number] : c.numbers) collection.SetNumber(key, number);
    for (auto& [key, text] : c.texts) collection.SetText(key, text);
    std::unique_ptr<I_VeskDevice> drive = Load(collection);
    ASSERT_NE(drive, nullptr) << c.name;
    EXPECT_EQ(drive->GetDescription(), c.expected) << c.name;
    // The second call must give the same text, not one appended to the first.
    EXPECT_EQ(drive->GetDescription(), c.expected) << c.name << " (asked again)";
  }
}

TEST(StoredDisk, RaidDescriptionStaysWithinItsField) {
  testing::MemoryCollection collection = SavedResult();
  collection.SetNumber("RAIDLEVEL", 5);
  collection.SetNumber("RAIDCOUNT", 4);
  collection.SetNumber("RAIDDRBUS", 3);
  // "RAID(5): ATA, " (14) + 999 + ", 4x " (5) = 1018 bytes, then double-byte characters.
  collection.SetText("RAIDCONTROLLER", std::string(999, 'C'));
  std::string drives;
  for (int i = 0; i < 600; ++i) drives += "中";
  collection.SetText("RAIDDRIVES", drives);
  std::unique_ptr<I_VeskDevice> drive = Load(collection);
  ASSERT_NE(drive, nullptr);
  std::string text = drive->GetDescription();
  EXPECT_EQ(text.size(), 1022u);  // 1023 would split the third character
  EXPECT_EQ(text.substr(1018), "中中");
}

// Sizes are decimal, and the step from MB to GB comes only above 1,000,000,000 bytes: 512 x
// 1953125 is exactly that and still prints as 1000.0MB. A sector count of 0 is shown as no medium.
TEST(StoredDisk, DriveListTextByCapacity) {
  struct Case {
    uint32_t bytesPerSector;
    uint64_t sectors;
    const char* expected;
  } cases[] = {
      {512, 1953125, "() ATA Model 1.0 (1000.0MB)"},  // exactly 1,000,000,000 bytes
      {1, 1000000001, "() ATA Model 1.0 (1.0GB)"},    // one byte more
      {512, 0, "() ATA Model 1.0 (无介质)"},
  };
  for (const Case& c : cases) {
    // Just the two numbers that make up the capacity are set; the rest of the record keeps its
    // defaults.
    DeviceInfoRecord record;
    record.bytesPerSector = c.bytesPerSector;
    record.sectorCount = c.sectors;
    testing::MemoryCollection collection = SavedResult(record);
    std::unique_ptr<I_VeskDevice> drive = Load(collection);
    ASSERT_NE(drive, nullptr);
    char text[kDriveDescriptionBufferSize];
    FormatDriveDescription(drive.get(), text);
    EXPECT_STREQ(text, c.expected);
  }
}

}  // namespace
}  // namespace vesk
