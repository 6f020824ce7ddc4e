#include "support/resultfixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "drive/deviceinforecord.h"
#include "drive/storagedescriptors.h"
#include "platform/littleendian.h"
#include "results/resultbytes.h"
#include "results/resultkeys.h"
#include "support/memorycollection.h"
#include "support/recordeddrive.h"

namespace vesk::testing {

namespace {

constexpr uint32_t kMB = 1000000;

// Searching backwards from position 0 can match only at the very start of the key, which makes
// this a prefix test.
bool IsDriveRecord(const StoredRecord& record) {
  return record.key.rfind(kDefaultDeviceKeyPrefix, 0) == 0;
}

// The five description records as the drive's SaveToCollection puts them.
std::vector<StoredRecord> DriveRecords(const StoredDriveSpec& stored) {
  RecordedDrive drive;
  drive.record.hasMedia = 1;
  drive.record.bytesPerSector = stored.bytesPerSector;
  drive.record.sectorCount = stored.sectorCount;
  std::vector<uint8_t> device(device_descriptor::kHeaderSize, 0);
  WriteLe32(&device[device_descriptor::kVersion], device_descriptor::kHeaderSize);
  WriteLe32(&device[device_descriptor::kSize], device_descriptor::kHeaderSize);
  WriteLe32(&device[device_descriptor::kBusType], stored.busType);
  std::vector<uint8_t> adapter(adapter_descriptor::kStoredSize, 0);
  adapter[adapter_descriptor::kBusType] = uint8_t(stored.busType);
  MemoryCollection saved;
  SaveDeviceDescription(&saved, nullptr, drive, {device, adapter, "物理设备 1", "/dev/sdb"});
  std::vector<StoredRecord> records;
  for (const MemoryCollection::Value& value : saved.values)
    records.push_back({value.key, value.text, value.data});
  return records;
}

// The first of "result1.vkr", "result2.vkr", ... that the working directory does not hold: the names
// a test sees follow from that test alone, whatever ran before it.
std::string FreeResultName() {
  for (int number = 1;; ++number) {
    std::string name = "result" + std::to_string(number) + ".vkr";
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(name, ignored))) return name;
  }
}

}  // namespace

ResultFixture::ResultFixture() {
  records = {
      {kVersionKey, "3.0.1.0", {}},
      {kDriveIdKey, "ATA Disk 500", {}},
      {kAccessKey, "512", RAccessBlock(1234)},
      {kCpuKey, "65536,5000,5000", CpuBlock(20, 143)},
      {kBurstKey, "131072,32768,32",
       BurstBlock({{0, 65536, 400ull * kMB},
                   {1, 131072, 128ull * kMB},
                   {2, 65536, 200ull * kMB},
                   {3, 32768, 256ull * kMB}})},
      {kReadKey, "0,1,64,65536,4194304,4194304,3",
       ZoneBlock({{0, 80 * kMB}, {250000000, 70 * kMB}, {500000000, 60 * kMB}})},
      {kTimeKey, std::nullopt, TimeBlock(1700000000)},
  };
  for (StoredRecord& record : DriveRecords(StoredDriveSpec())) records.push_back(std::move(record));
}

// Removes every record with the key and does nothing when there is none, so the modifiers can call
// it unconditionally.
ResultFixture& ResultFixture::Without(const std::string& key) {
  std::erase_if(records, [&](const StoredRecord& r) { return r.key == key; });
  return *this;
}

// The text is present but empty here, whereas WithNumber and WithTime store no text at all; Image
// passes on that difference as "" against a null pointer.
ResultFixture& ResultFixture::With(const std::string& key, Block block) {
  Without(key);
  records.push_back({key, "", std::move(block)});
  return *this;
}

ResultFixture& ResultFixture::WithText(const std::string& key, const std::string& text) {
  Without(key);
  records.push_back({key, text, {}});
  return *this;
}

ResultFixture& ResultFixture::WithNumber(const std::string& key, uint32_t value) {
  Without(key);
  Block block;
  Put32(block, value);
  records.push_back({key, std::nullopt, std::move(block)});
  return *this;
}

ResultFixture& ResultFixture::Named(const std::string& name) {
  return WithText(kDriveIdKey, name);
}

ResultFixture& ResultFixture::WithTime(int32_t seconds) {
  Without(kTimeKey);
  records.push_back({kTimeKey, std::nullopt, TimeBlock(seconds)});
  return *this;
}

// The old set has to go first, or the result would hold two records for each description key.
ResultFixture& ResultFixture::WithDrive(const StoredDriveSpec& drive) {
  WithoutDrive();
  for (StoredRecord& record : DriveRecords(drive)) records.push_back(std::move(record));
  return *this;
}

ResultFixture& ResultFixture::WithoutDrive() {
  std::erase_if(records, IsDriveRecord);
  return *this;
}

bool ResultFixture::Write(const std::string& path) const {
  return WriteResultFile(path, records);
}

I_VeskCollection* ResultFixture::Open() const {
  const std::string path = FreeResultName();
  return Write(path) ? OpenCollection(path.c_str()).release() : nullptr;
}

std::vector<uint8_t> ResultFixture::Image() const {
  std::vector<Bytes> stored;
  for (const StoredRecord& r : records)
    stored.push_back(Record(r.key, r.text ? r.text->c_str() : nullptr, r.binary));
  // The qualification is needed: inside this member a plain Image would find the member itself and
  // hide the namespace function.
  return testing::Image(stored);
}

std::vector<uint8_t> LibraryBytes(const std::vector<std::vector<uint8_t>>& images) {
  return Library(images);
}

// The writes are chained with &&, so the first one that fails ends the run and later files are not
// written.
bool WriteSampleResultFolder() {
  ResultFixture details;
  // 512 x 1953125 is exactly 1,000,000,000 bytes; the first library entry has one sector more,
  // 1,000,000,512 bytes.
  details.Named("USB Stick")
      .WithDrive({512, 1953125, 7})
      .WithNumber(kUserBusKey, 10)
      .WithNumber(kUserRpmKey, 7200)
      .WithText(kUserProcessorKey, kSampleProcessor)
      .WithText(kUserControllerKey, kSampleController)
      .WithText(kUserSystemKey, kSampleSystem)
      .WithText(kUserNotesKey, "")
      .With(kReadKey, ZoneBlock({{0, 21 * kMB}, {500000000, 19 * kMB}}));
  ResultFixture first;
  first.Named("WDC WD10EZEX")
      .WithDrive({512, 1953126, 11})
      .WithNumber(kUserRpmKey, 5400)
      .WithTime(1650000000);
  std::vector<uint8_t> damaged = ResultFixture().Named("damaged").Image();
  // Flipping one bit of the finished image keeps its length, so the entries around it in the
  // library stay readable.
  damaged.back() ^= 1;
  ResultFixture third;
  third.Named("ST1000DM003").WithDrive({512, 0, 3}).WithTime(1690000000);
  return ResultFixture().Write("temp.vkr") &&
         ResultFixture()
             .Named("Old Disk")
             .WithoutDrive()
             .Without(kReadKey)
             .WithTime(1600000000)
             .Write("nodrive.vkc") &&
         details.Write("details.vkc") &&
         WriteBytes("LIB.VKL", LibraryBytes({first.Image(), damaged, third.Image()}));
}

// A failed open or write leaves the stream in a failed state, and the flush brings out errors
// still hidden by buffering, so the one check at the end covers all three.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file.flush());
}

}  // namespace vesk::testing
