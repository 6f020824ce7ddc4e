#include "platform/drivelayout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/littleendian.h"

namespace vesk {
namespace {

constexpr size_t kMbrSlotsOffset = 446;
constexpr size_t kMbrSlotSize = 16;
constexpr uint8_t kProtectiveMbrType = 0xEE;
// Together with the entry size limit this caps the table read into memory at 1024 * 4096 bytes, 4
// MiB, whatever the header on the disk claims.
constexpr uint32_t kMaxGptEntries = 1024;
constexpr uint32_t kMaxGptEntrySize = 4096;

// Each use gets a nonzero type, so its entry counts as used in ReadDriveLayout; 0 is left for
// kNone.
uint8_t TypeOfUse(DriveUse use) {
  switch (use) {
    case DriveUse::kMounted:
      return kMountedType;
    case DriveUse::kSwap:
      return kSwapType;
    case DriveUse::kHeld:
      return kHeldType;
    case DriveUse::kStacked:
      return kStackedType;
    case DriveUse::kBusy:
      return kBusyType;
    case DriveUse::kNone:
      break;
  }
  return 0;
}

uint8_t TypeOfSignature(DiskSignature signature) {
  switch (signature) {
    case DiskSignature::kFileSystem:
      return kFileSystemSignatureType;
    case DiskSignature::kSwap:
      return kSwapSignatureType;
    case DiskSignature::kVolumeManager:
      return kVolumeManagerSignatureType;
    case DiskSignature::kRaid:
      return kRaidSignatureType;
    case DiskSignature::kEncrypted:
      return kEncryptedSignatureType;
    case DiskSignature::kOther:
      return kOtherSignatureType;
    case DiskSignature::kPartitionTable:
      return kPartitionTableSignatureType;
    case DiskSignature::kNone:
      break;
  }
  return 0;
}

PartitionInformation WholeDiskEntry(uint8_t type, const BlockGeometry& geometry) {
  PartitionInformation entry;
  entry.partitionType = type;
  entry.recognizedPartition = 1;
  entry.partitionLength = int64_t(geometry.sizeBytes);
  return entry;
}

// Reads length bytes at offset through the drive's buffer, a buffer-full at a time.
int ReadThrough(DrivePlatform& platform, int handle, uint64_t offset, size_t length, uint32_t sectorSize,
                uint8_t* buffer, size_t bufferSize, std::vector<uint8_t>* bytes) {
  // Whole sectors only: with 512-byte sectors a 1000-byte buffer takes 512 bytes at a time, and a
  // buffer smaller than a sector fails with ENOBUFS.
  size_t chunk = bufferSize / sectorSize * sectorSize;
  if (chunk == 0) return ENOBUFS;
  // Rounded up to sectors for the transfer and cut back by the final resize: with 512-byte sectors
  // a length of 700 reads 1024 bytes.
  size_t whole = (length + sectorSize - 1) / sectorSize * sectorSize;
  bytes->clear();
  for (size_t done = 0; done < whole; done += chunk) {
    size_t part = std::min(chunk, whole - done);
    if (int error = platform.Read(handle, buffer, part, offset + done)) return error;
    // Saved at once, since the next pass overwrites buffer.
    bytes->insert(bytes->end(), buffer, buffer + part);
  }
  bytes->resize(length);
  return 0;
}

bool SameExtent(const PartitionInformation& entry, const KernelPartition& partition) {
  return uint64_t(entry.startingOffset) == partition.startBytes &&
         uint64_t(entry.partitionLength) == partition.lengthBytes;
}

}  // namespace

std::vector<PartitionInformation> ParseMbrSlots(const uint8_t* sector, size_t size, uint32_t sectorSize) {
  std::vector<PartitionInformation> slots;
  if (size < 512 || sector[510] != 0x55 || sector[511] != 0xAA) return slots;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t* slot = sector + kMbrSlotsOffset + i * kMbrSlotSize;
    PartitionInformation entry;
    entry.bootIndicator = slot[0] == 0x80;
    entry.partitionType = slot[4];
    entry.hiddenSectors = ReadLe32(slot + 8);
    entry.startingOffset = int64_t(uint64_t(ReadLe32(slot + 8)) * sectorSize);
    entry.partitionLength = int64_t(uint64_t(ReadLe32(slot + 12)) * sectorSize);
    entry.partitionNumber = entry.partitionType ? i + 1 : 0;
    entry.recognizedPartition = entry.partitionType != 0;
    slots.push_back(entry);
  }
  return slots;
}

uint32_t MbrSignature(const uint8_t* sector, size_t size) {
  return size >= 512 && sector[510] == 0x55 && sector[511] == 0xAA ? ReadLe32(sector + 440) : 0;
}

bool ParseGptHeader(const uint8_t* sector, size_t size, GptHeader* header) {
  if (size < 92 || std::memcmp(sector, "EFI PART", 8) != 0) return false;
  header->entriesLba = ReadLe64(sector + 72);
  header->entryCount = ReadLe32(sector + 80);
  header->entrySize = ReadLe32(sector + 84);
  return header->entriesLba >= 2 && header->entryCount <= kMaxGptEntries && header->entrySize >= 128 &&
         header->entrySize <= kMaxGptEntrySize;
}

std::vector<PartitionInformation> ParseGptEntries(const uint8_t* bytes, size_t size, const GptHeader& header,
                                                  uint32_t sectorSize) {
  static const uint8_t kUnused[16] = {};
  std::vector<PartitionInformation> entries;
  for (uint32_t i = 0; i < header.entryCount && (uint64_t(i) + 1) * header.entrySize <= size; ++i) {
    const uint8_t* entry = bytes + size_t(i) * header.entrySize;
    if (std::memcmp(entry, kUnused, sizeof kUnused) == 0) continue;
    uint64_t first = ReadLe64(entry + 32), last = ReadLe64(entry + 40);
    PartitionInformation information;
    information.partitionType = kGptPartitionType;
    information.partitionNumber = i + 1;
    information.recognizedPartition = 1;
    information.startingOffset = int64_t(first * sectorSize);
    information.partitionLength = last >= first ? int64_t((last - first + 1) * sectorSize) : 0;
    entries.push_back(information);
  }
  return entries;
}

uint32_t LayoutEntriesWithin(uint32_t partitionCount, size_t bufferSize) {
  if (bufferSize < kDriveLayoutEntriesOffset) return 0;
  // Rounds down to whole entries: 512 bytes leave 504 after the header, room for 15 entries of 32
  // bytes.
  size_t room = (bufferSize - kDriveLayoutEntriesOffset) / kPartitionInformationSize;
  return uint32_t(std::min<size_t>(partitionCount, room));
}

int ReadDriveLayout(DrivePlatform& platform, int handle, const CatalogueEntry& drive,
                    const BlockGeometry& geometry, DriveUse use, void* buffer, size_t bufferSize) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  uint32_t sectorSize = geometry.logicalSectorSize;
  if (sectorSize == 0) return EINVAL;
  std::vector<uint8_t> sector;
  if (int error = ReadThrough(platform, handle, 0, sectorSize, sectorSize, bytes, bufferSize, &sector))
    return error;
  std::vector<PartitionInformation> entries = ParseMbrSlots(sector.data(), sector.size(), sectorSize);
  DriveLayoutHeader header;
  header.signature = MbrSignature(sector.data(), sector.size());

  // Checked before the GPT entries join the list, because they carry the same 0xEE type.
  bool protective = std::any_of(entries.begin(), entries.end(), [](const PartitionInformation& entry) {
    return entry.partitionType == kProtectiveMbrType;
  });
  if (protective) {
    GptHeader gpt;
    if (int error =
            ReadThrough(platform, handle, sectorSize, sectorSize, sectorSize, bytes, bufferSize, &sector))
      return error;
    // Without a usable GPT header the protective slot itself remains as a used entry, so the disk
    // still does not look blank.
    if (ParseGptHeader(sector.data(), sector.size(), &gpt)) {
      std::vector<uint8_t> table;
      if (int error =
              ReadThrough(platform, handle, gpt.entriesLba * sectorSize,
                          size_t(gpt.entryCount) * gpt.entrySize, sectorSize, bytes, bufferSize, &table))
        return error;
      for (const PartitionInformation& entry : ParseGptEntries(table.data(), table.size(), gpt, sectorSize))
        entries.push_back(entry);
    }
  }

  for (const KernelPartition& partition : platform.Partitions(drive)) {
    // Compared by extent, not by number, so a partition the tables already gave is not listed
    // twice.
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const PartitionInformation& entry) { return SameExtent(entry, partition); }))
      continue;
    PartitionInformation entry;
    entry.partitionType = kKernelPartitionType;
    entry.partitionNumber = partition.number;
    entry.recognizedPartition = 1;
    entry.startingOffset = int64_t(partition.startBytes);
    entry.partitionLength = int64_t(partition.lengthBytes);
    entries.push_back(entry);
  }

  if (use != DriveUse::kNone) entries.push_back(WholeDiskEntry(TypeOfUse(use), geometry));

  // Only a disk that nothing else refuses is probed: a file system, swap area, volume or RAID
  // member written on the whole disk holds data as a partition does.
  bool used = std::any_of(entries.begin(), entries.end(),
                          [](const PartitionInformation& entry) { return entry.partitionType != 0; });
  if (!used) {
    DiskSignature signature = DiskSignature::kNone;
    if (int error = platform.Signature(drive, &signature)) return error;
    if (signature != DiskSignature::kNone)
      entries.push_back(WholeDiskEntry(TypeOfSignature(signature), geometry));
  }

  header.partitionCount = uint32_t(entries.size());
  if (LayoutEntriesWithin(header.partitionCount, bufferSize) < header.partitionCount) return ENOBUFS;
  // Clears the raw disk bytes the reads left, so nothing but the layout remains. After a failure
  // before this point buffer may hold such bytes and no layout.
  std::memset(bytes, 0, bufferSize);
  std::memcpy(bytes, &header, sizeof header);
  // A blank disk has no entries, and then no array to copy from.
  if (!entries.empty())
    std::memcpy(bytes + kDriveLayoutEntriesOffset, entries.data(),
                entries.size() * kPartitionInformationSize);
  return 0;
}

}  // namespace vesk
