#include <cstdio>
#include <string>
#include <vector>

#include "drive/deviceinforecord.h"
#include "drive/storagedescriptors.h"
#include "platform/codec.h"
#include "platform/littleendian.h"
#include "results/collection.h"
#include "results/resultkeys.h"
#include "stored/storeddisk.h"

namespace vesk {

namespace {

// Texts of a stored result are taken within the 1024-byte fields the system keeps them in.
constexpr size_t kTextFieldBytes = 1023;

std::string Bounded(std::string text, size_t maxBytes) {
  text.resize(Cp936PrefixLength(text, maxBytes));
  return text;
}

// The stored text of key: read into a buffer one byte longer than its stored length, so it is
// terminated whatever was stored, and ending at its first zero byte. Answers the Get's result.
int GetText(I_VeskCollection* collection, const char* key, std::string* text) {
  uint32_t textLength = 0, dataLength = 0;
  if (!collection->Get(key, &textLength, nullptr, &dataLength, nullptr)) return 0;
  std::vector<char> buffer(size_t(textLength) + 1, 0);
  int answer = 1;
  if (textLength > 0) {
    uint32_t length = textLength, noData = 0;
    answer = collection->Get(key, &length, buffer.data(), &noData, nullptr);
    buffer[textLength] = 0;
  }
  *text = buffer.data();
  return answer;
}

// The stored data of key, when its length is one of those wanted (any when wantedLength is 0).
// Answers the Gets' result; data of another length is left unread.
int GetData(I_VeskCollection* collection, const char* key, uint32_t wantedLength, bool read,
            std::vector<uint8_t>* data) {
  uint32_t textLength = 0, dataLength = 0;
  if (!collection->Get(key, &textLength, nullptr, &dataLength, nullptr)) return 0;
  if (!read || dataLength == 0 || (wantedLength != 0 && dataLength != wantedLength)) return 1;
  std::vector<uint8_t> bytes(dataLength + size_t(1), 0);
  uint32_t noText = 0, length = dataLength;
  if (!collection->Get(key, &noText, nullptr, &length, bytes.data())) return 0;
  bytes.resize(dataLength);
  *data = std::move(bytes);
  return 1;
}

uint32_t GetNumber(I_VeskCollection* collection, const char* key, bool* present = nullptr) {
  uint8_t bytes[4] = {};
  uint32_t textLength = 0, dataLength = sizeof bytes;
  int answer = collection->Get(key, &textLength, nullptr, &dataLength, bytes);
  if (present) *present = answer != 0;
  return ReadLe32(bytes);
}

// A drive rebuilt from the description records of a stored result; nothing behind it to reach.
class Win2kStoredDisk : public I_VeskDevice {
 public:
  int Load(I_VeskCollection* collection, const char* prefix);

  ~Win2kStoredDisk() override = default;
  int IsRemovable() override { return int(record_.removable); }
  int GetReservedFlagA() override { return int(record_.reservedFlagA); }
  const char* GetDescription() override;
  const char* GetDriveLetters() override { return ""; }
  uint32_t GetBusType() override {
    constexpr uint32_t kEnd = device_descriptor::kBusType + 4;
    return deviceDescriptor_.size() < kEnd ? 0 : ReadLe32(&deviceDescriptor_[device_descriptor::kBusType]);
  }
  int HasMedia() override { return int(record_.hasMedia); }
  int GetReservedFlagB() override { return int(record_.reservedFlagB); }
  int IsWritable() override { return int(record_.writable); }
  int GetReservedFlagC() override { return int(record_.reservedFlagC); }
  uint32_t GetBytesPerSector() override { return record_.bytesPerSector; }
  uint64_t GetSectorCount() override { return record_.sectorCount; }
  uint64_t GetReservedValue(int which) override {
    return which ? record_.reservedValue1 : record_.reservedValue0;
  }
  int ReservedOperationA() override { return 0; }
  int ReservedOperationB() override { return 0; }
  int ReadSectors(uint64_t, uint32_t, void*) override { return 0; }
  int WriteSectors(uint64_t, uint32_t, const void*) override { return 0; }
  int EnableWrite(int, uint32_t, int) override { return 0; }
  int DisableWrite() override { return 0; }
  int FlushCache() override { return 0; }
  int SaveToCollection(I_VeskCollection*, const char*) override { return 0; }

 private:
  std::string descriptionText_;
  std::string hardwareId_;
  std::string devicePath_;
  std::vector<uint8_t> deviceDescriptor_;
  std::vector<uint8_t> adapterDescriptor_;
  DeviceInfoRecord record_;
  bool isRaid_ = false;
  uint32_t raidCount_ = 0;
  uint32_t raidLevel_ = 0;
  std::string raidDrives_;
  std::string raidController_;
  uint32_t raidBus_ = 0;
};

int Win2kStoredDisk::Load(I_VeskCollection* collection, const char* prefix) {
  char key[kKeyBufferSize];
  if (!FormatDeviceKey(key, prefix, kDeviceDescriptorSuffix)) return 0;
  // Once a value fails, the following ones are still asked for but not read.
  bool ok = GetData(collection, key, 0, true, &deviceDescriptor_);

  FormatDeviceKey(key, prefix, kAdapterDescriptorSuffix);
  ok = GetData(collection, key, adapter_descriptor::kStoredSize, ok, &adapterDescriptor_) && ok;

  for (auto [suffix, text] :
       {std::pair{kHardwareIdSuffix, &hardwareId_}, {kDevicePathSuffix, &devicePath_}}) {
    FormatDeviceKey(key, prefix, suffix);
    if (ok) {
      ok = GetText(collection, key, text);
    } else {
      uint32_t textLength = 0, dataLength = 0;
      collection->Get(key, &textLength, nullptr, &dataLength, nullptr);
    }
  }

  FormatDeviceKey(key, prefix, kDeviceRecordSuffix);
  std::vector<uint8_t> record;
  ok = GetData(collection, key, kDeviceInfoRecordSize, ok, &record) && ok;
  if (record.size() == kDeviceInfoRecordSize) record_ = DecodeDeviceInfoRecord(record.data());

  std::string driveId;
  ok = GetText(collection, kDriveIdKey, &driveId) && ok;
  descriptionText_ = Bounded(driveId, kTextFieldBytes);

  bool raid = false;
  raidLevel_ = GetNumber(collection, "RAIDLEVEL", &raid);
  if (!raid) return ok;
  isRaid_ = true;
  raidCount_ = GetNumber(collection, "RAIDCOUNT");
  raidBus_ = GetNumber(collection, "RAIDDRBUS");
  GetText(collection, "RAIDDRIVES", &raidDrives_);
  GetText(collection, "RAIDCONTROLLER", &raidController_);
  raidDrives_ = Bounded(raidDrives_, kTextFieldBytes);
  raidController_ = Bounded(raidController_, kTextFieldBytes);
  return ok;
}

const char* Win2kStoredDisk::GetDescription() {
  if (!isRaid_) return descriptionText_.c_str();
  char number[16];
  std::snprintf(number, sizeof number, "%d", int32_t(raidLevel_));
  std::string text = std::string("RAID(") + number + "): ";
  if (raidBus_ < kBusTypeNameCount) text += BusTypeNames[raidBus_];
  std::snprintf(number, sizeof number, "%d", int32_t(raidCount_));
  text += ", " + raidController_ + ", " + number + "x " + raidDrives_;
  // The composed parts may together exceed the description's field; it keeps what fits.
  descriptionText_ = Bounded(text, kTextFieldBytes);
  return descriptionText_.c_str();
}

}  // namespace

std::unique_ptr<I_VeskDevice> NewWin2kStoredDisk(I_VeskCollection* collection, const char* keyPrefix) {
  auto drive = std::make_unique<Win2kStoredDisk>();
  if (!drive->Load(collection, keyPrefix)) return nullptr;
  return drive;
}

}  // namespace vesk
