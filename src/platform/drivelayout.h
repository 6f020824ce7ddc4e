#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/driveplatform.h"

namespace vesk {

// One partition entry of the drive layout, in the layout the write-safety rule reads and logs.
struct PartitionInformation {
  int64_t startingOffset = 0;
  int64_t partitionLength = 0;
  uint32_t hiddenSectors = 0;
  uint32_t partitionNumber = 0;
  uint8_t partitionType = 0;  // 0: the slot is not used
  uint8_t bootIndicator = 0;
  uint8_t recognizedPartition = 0;
  uint8_t rewritePartition = 0;
};

// The drive layout as it lies in a buffer: this header, then partitionCount entries.
struct DriveLayoutHeader {
  uint32_t partitionCount = 0;
  uint32_t signature = 0;
};
inline constexpr size_t kDriveLayoutEntriesOffset = 8;
inline constexpr size_t kPartitionInformationSize = sizeof(PartitionInformation);

// Types given to entries that sector 0 does not describe with an MBR type byte.
inline constexpr uint8_t kGptPartitionType = 0xEE;     // an entry of the GUID partition table
inline constexpr uint8_t kKernelPartitionType = 0x83;  // a partition only the kernel lists
inline constexpr uint8_t kMountedType = 0x83;          // the disk in use, as one whole-disk entry
inline constexpr uint8_t kSwapType = 0x82;
inline constexpr uint8_t kHeldType = 0x8E;     // held by device mapper, LVM or RAID
inline constexpr uint8_t kStackedType = 0x7F;  // the backing device of a loop device
inline constexpr uint8_t kBusyType = 0xDA;     // an exclusive open was refused
// A disk without partition entries whose signature says what it holds, as one whole-disk entry.
inline constexpr uint8_t kFileSystemSignatureType = 0x83;
inline constexpr uint8_t kSwapSignatureType = 0x82;
inline constexpr uint8_t kVolumeManagerSignatureType = 0x8E;
inline constexpr uint8_t kRaidSignatureType = 0xFD;
inline constexpr uint8_t kEncryptedSignatureType = 0xE8;
inline constexpr uint8_t kOtherSignatureType = 0xDA;
// A table with partitions that neither the MBR slots, the GPT nor the kernel showed.
inline constexpr uint8_t kPartitionTableSignatureType = 0x05;

// The four slots of an MBR (sector 0); none without the 0x55AA signature.
std::vector<PartitionInformation> ParseMbrSlots(const uint8_t* sector, size_t size, uint32_t sectorSize);
// The disk signature of an MBR (bytes 440-443).
uint32_t MbrSignature(const uint8_t* sector, size_t size);

struct GptHeader {
  uint64_t entriesLba = 0;
  uint32_t entryCount = 0;
  uint32_t entrySize = 0;
};
// The header at LBA 1 ("EFI PART"); false when there is none or its fields make no sense.
bool ParseGptHeader(const uint8_t* sector, size_t size, GptHeader* header);
// The used entries (type GUID not zero) of a GPT entry array.
std::vector<PartitionInformation> ParseGptEntries(const uint8_t* bytes, size_t size, const GptHeader& header,
                                                  uint32_t sectorSize);

// How many entries of a layout claiming partitionCount entries lie within a buffer of bufferSize
// bytes: a layout is never read past its buffer, whatever its count says.
uint32_t LayoutEntriesWithin(uint32_t partitionCount, size_t bufferSize);

// Reads sector 0 (and the GPT behind a protective MBR) through buffer, adds the partitions the
// kernel lists and, when the disk is in use, one whole-disk entry in use; a disk with no entry in
// use so far gets one whole-disk entry when its signature (DrivePlatform::Signature) names what it
// holds.
// Leaves the layout in buffer. 0 or the errno (ENOBUFS when the layout does not fit the buffer).
int ReadDriveLayout(DrivePlatform& platform, int handle, const CatalogueEntry& drive,
                    const BlockGeometry& geometry, DriveUse use, void* buffer, size_t bufferSize);

}  // namespace vesk
