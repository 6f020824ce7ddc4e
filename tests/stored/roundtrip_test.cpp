#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drive/deviceinforecord.h"
#include "drive/faketree.h"
#include "platform/littleendian.h"
#include "results/collection.h"
#include "stored/storeddisk.h"
#include "support/filebytes.h"
#include "support/recordeddrive.h"
#include "support/resultfixture.h"
#include "support/workdir.h"

namespace vesk {
namespace {

// Writes a drive's description values and "DRIVEID" into a new result file at path.
int WriteResult(const std::string& path, const DeviceInfoRecord& record, std::vector<uint8_t> device) {
  testing::RecordedDrive drive;
  drive.record = record;
  std::vector<uint8_t> adapter(32, 0xAD);
  std::unique_ptr<I_VeskCollection> file(CreateCollection(path.c_str()));
  if (!file) return 0;
  int saved = SaveDeviceDescription(file.get(), nullptr, drive, {device, adapter, "物理设备 2", "/dev/sdc"});
  file->Put("DRIVEID", "VENDOR MODEL 1.0", 0, nullptr);
  // The answer of the save counts only if the file was sealed as well; a failed Close turns it
  // into 0.
  return file->Close() ? saved : 0;
}

TEST(StoredDiskRoundTrip, ReadsBackWhatTheDriveWroteIntoAResultFile) {
  testing::FakeTree tree;
  std::string path = tree.Path("temp.vkr");
  std::vector<uint8_t> device(60, 0x11);
  // The bus type is the little-endian number at bytes 28 to 31 of the device descriptor. The other
  // bytes are 0x11, so a read at a wrong offset would not give 9.
  WriteLe32(&device[28], 9);
  ASSERT_EQ(WriteResult(path, testing::DistinctRecord(), device), 1);

  std::unique_ptr<I_VeskCollection> file(OpenCollection(path.c_str()));
  ASSERT_NE(file, nullptr);
  std::vector<std::string> keys;
  char key[kKeyBufferSize];
  for (int more = file->FirstKey(key); more; more = file->NextKey(key)) keys.push_back(key);
  // The keys come back in the order they were put: the five description values first, then
  // DRIVEID, which WriteResult adds afterwards.
  EXPECT_EQ(keys, (std::vector<std::string>{"2KDEVINFO-sdd", "2KDEVINFO-add", "2KDEVINFO-hid",
                                            "2KDEVINFO-dpath", "2KDEVINFO-data", "DRIVEID"}));
  uint8_t record[kDeviceInfoRecordSize] = {};
  uint32_t noText = 0, length = sizeof record;
  ASSERT_EQ(file->Get("2KDEVINFO-data", &noText, nullptr, &length, record), 1);
  EXPECT_EQ(length, kDeviceInfoRecordSize);
  // Offset 28 here lies in the drive record, not in the descriptor that holds the bus type at the
  // same offset. These four bytes must be stored as zero.
  EXPECT_EQ(ReadLe32(record + 28), 0u);

  std::unique_ptr<I_VeskDevice> drive(NewWin2kStoredDisk(file.get(), nullptr));
  ASSERT_NE(drive, nullptr);
  EXPECT_STREQ(drive->GetDescription(), "VENDOR MODEL 1.0");
  EXPECT_STREQ(drive->GetDriveLetters(), "");
  EXPECT_EQ(drive->GetBusType(), 9u);
  DeviceInfoRecord expected = testing::DistinctRecord();
  DeviceInfoRecord answered = AskDeviceInfoRecord(*drive);
  // Comparing the encoded records covers all the encoded fields at once, so a field that is lost
  // on the way shows up here.
  EXPECT_EQ(EncodeDeviceInfoRecord(answered), EncodeDeviceInfoRecord(expected));
  // A stored drive has no sectors to give, so the read answers 0 even with a null buffer.
  EXPECT_EQ(drive->ReadSectors(0, 1, nullptr), 0);
}

// The shared result fixture: what CreateCollection writes is what the fixture builds by hand, and
// its description records rebuild the drive it was given.
TEST(StoredDiskRoundTrip, ResultFixtureDescribesItsDrive) {
  testing::WorkingDirectory dir;
  testing::ResultFixture fixture;
  fixture.WithDrive({4096, 244190646, 7}).Named("USB Stick");
  ASSERT_TRUE(fixture.Write("fixture.vkr"));
  std::vector<uint8_t> image = fixture.Image();
  EXPECT_EQ(testing::FileBytes("fixture.vkr"), std::string(image.begin(), image.end()));

  std::unique_ptr<I_VeskCollection> file(fixture.Open());
  ASSERT_NE(file, nullptr);
  std::unique_ptr<I_VeskDevice> drive(NewWin2kStoredDisk(file.get(), nullptr));
  ASSERT_NE(drive, nullptr);
  EXPECT_STREQ(drive->GetDescription(), "USB Stick");
  EXPECT_EQ(drive->GetBytesPerSector(), 4096u);
  EXPECT_EQ(drive->GetSectorCount(), 244190646u);
  EXPECT_EQ(drive->GetBusType(), 7u);

  // Without the drive's records the file still opens as a collection, but no stored drive can be
  // built from it.
  file.reset(fixture.WithoutDrive().Open());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(NewWin2kStoredDisk(file.get(), nullptr), nullptr);
}

// Opened results take the free names of the folder from "result1.vkr" on, the same in every
// folder, whatever ran before, and never one the test wrote itself.
TEST(StoredDiskRoundTrip, ResultFixtureNamesFollowFromTheFolderAlone) {
  const testing::ResultFixture first;
  const testing::ResultFixture second = testing::ResultFixture().Named("second");
  auto holds = [](const std::string& name, const testing::ResultFixture& fixture) {
    const std::vector<uint8_t> image = fixture.Image();
    return testing::FileBytes(name) == std::string(image.begin(), image.end());
  };
  for (int folder = 1; folder <= 2; ++folder) {
    SCOPED_TRACE(folder);
    testing::WorkingDirectory dir;
    testing::WorkingDirectory::Write("result2.vkr", "the test's own");
    std::unique_ptr<I_VeskCollection> opened(first.Open());
    std::unique_ptr<I_VeskCollection> next(second.Open());
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(holds("result1.vkr", first));
    EXPECT_EQ(testing::WorkingDirectory::Read("result2.vkr"), "the test's own");
    EXPECT_TRUE(holds("result3.vkr", second));
  }
}

}  // namespace
}  // namespace vesk
