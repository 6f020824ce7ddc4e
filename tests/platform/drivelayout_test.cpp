/*
 * Checks the partition layout built in a caller's buffer from a disk's first sectors, the kernel's
 * partitions, the use the disk is in and its signature. ReadLayout puts one fake disk on a fake
 * platform, calls ReadDriveLayout and copies the header and entries out of the raw bytes. The
 * tests follow the order in which entries are added: MBR slots, GPT partitions, partitions known
 * only to the kernel, and last one entry for the whole disk when its use or signature calls for
 * it. Errors and small buffers are tested as well.
 */
#include "platform/drivelayout.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/diskimages.h"
#include "support/fakedriveplatform.h"

namespace vesk {
namespace {

using testing::FakeDisk;
using testing::FakeDrivePlatform;
using testing::GptImage;
using testing::MbrImage;

// When error is not 0, the header and the entries were not filled in and say nothing about the
// disk.
struct Layout {
  int error = 0;
  DriveLayoutHeader header;
  std::vector<PartitionInformation> entries;
};

// Reads the layout of a one-disk fake platform through a buffer of bufferSize bytes.
Layout ReadLayout(FakeDisk disk, DriveUse use = DriveUse::kNone, size_t bufferSize = 65536) {
  FakeDrivePlatform platform;
  platform.AddDisk(disk);
  CatalogueEntry drive = platform.Catalogue()[0];
  int handle = -1;
  EXPECT_EQ(platform.OpenForReading(drive, &handle), 0);
  // Filled with a value other than zero, so a field that ReadDriveLayout forgets to write does not
  // pass for an empty one.
  std::vector<uint8_t> buffer(bufferSize, 0xCC);
  BlockGeometry geometry{disk.sectorSize, disk.sizeBytes};
  Layout layout;
  layout.error = ReadDriveLayout(platform, handle, drive, geometry, use, buffer.data(), buffer.size());
  // A failed call promises no usable buffer, so nothing is decoded from it.
  if (layout.error) return layout;
  std::memcpy(&layout.header, buffer.data(), sizeof layout.header);
  // The count in the buffer is capped by the number of entries that fit, so a wrong count cannot
  // lead the copy below past the end.
  for (uint32_t i = 0; i < LayoutEntriesWithin(layout.header.partitionCount, buffer.size()); ++i) {
    PartitionInformation entry;
    // Copied out instead of read through a cast pointer: the buffer is plain bytes, with no entry
    // object in it and no promise of alignment.
    std::memcpy(&entry, buffer.data() + kDriveLayoutEntriesOffset + i * kPartitionInformationSize,
                sizeof entry);
    layout.entries.push_back(entry);
  }
  return layout;
}

// Keeps the order and includes empty slots as type 0, so one comparison checks the number of
// entries, their positions and their types.
std::vector<int> Types(const Layout& layout) {
  std::vector<int> types;
  for (const PartitionInformation& entry : layout.entries) types.push_back(entry.partitionType);
  return types;
}

TEST(DriveLayout, BlankDiskHasNoEntries) {
  Layout layout = ReadLayout(FakeDisk{});
  ASSERT_EQ(layout.error, 0);
  EXPECT_EQ(layout.header.partitionCount, 0u);
}

TEST(DriveLayout, MbrSlotsInBytesOfTheDrivesSectorSize) {
  for (uint32_t sectorSize : {512u, 4096u}) {
    FakeDisk disk;
    disk.sectorSize = sectorSize;
    // The second slot is empty and the fourth is not given; both must still appear as entries of
    // type 0.
    disk.content = MbrImage({{2048, 1000, 0x07, true}, {0, 0, 0}, {4000, 10, 0x83}}, sectorSize);
    Layout layout = ReadLayout(disk);
    ASSERT_EQ(layout.error, 0);
    EXPECT_EQ(layout.header.signature, 0x12345678u);
    EXPECT_EQ(Types(layout), (std::vector<int>{0x07, 0, 0x83, 0}));
    // Offsets and lengths are in bytes: sector 2048 is at 1,048,576 with 512-byte sectors and at
    // 8,388,608 with 4096-byte ones. The hiddenSectors field stays a sector count.
    EXPECT_EQ(layout.entries[0].startingOffset, 2048 * int64_t(sectorSize));
    EXPECT_EQ(layout.entries[0].partitionLength, 1000 * int64_t(sectorSize));
    EXPECT_EQ(layout.entries[0].hiddenSectors, 2048u);
    EXPECT_EQ(layout.entries[0].bootIndicator, 1);
    // The empty slot before it keeps its place, so the third slot is still partition 3.
    EXPECT_EQ(layout.entries[2].partitionNumber, 3u);
  }
}

TEST(DriveLayout, GptBehindAProtectiveMbrAndKernelPartitionsOnce) {
  FakeDisk disk;
  uint64_t sectors = disk.sizeBytes / 512;
  disk.content = GptImage({{2048, 4096}, {8192, 100}}, sectors);
  // The kernel lists the first GPT partition again, and one that no table in sector 0 shows.
  disk.partitions = {{"sda1", 0, 1, 2048 * 512, 4096 * 512}, {"sda5", 0, 5, 20000 * 512, 50 * 512}};
  Layout layout = ReadLayout(disk);
  ASSERT_EQ(layout.error, 0);
  // Four MBR slots, the protective one first, then two GPT partitions, then sda5. The kernel's
  // sda1 covers the same bytes as the first GPT partition and must not be listed twice.
  EXPECT_EQ(Types(layout),
            (std::vector<int>{0xEE, 0, 0, 0, kGptPartitionType, kGptPartitionType, kKernelPartitionType}));
  EXPECT_EQ(layout.entries[5].startingOffset, 8192 * 512);
  EXPECT_EQ(layout.entries[5].partitionLength, 100 * 512);
  EXPECT_EQ(layout.entries[6].startingOffset, 20000 * 512);
}

// A disk in use, or one whose signature names what it holds, is one whole-disk entry. Empty MBR
// slots are no entries in use: the signature still counts.
TEST(DriveLayout, ADiskInUseOrSignedIsOneWholeDiskEntry) {
  struct Case {
    DriveUse use;
    DiskSignature signature;
    uint8_t type;
  } cases[] = {{DriveUse::kMounted, DiskSignature::kNone, kMountedType},
               {DriveUse::kSwap, DiskSignature::kNone, kSwapType},
               {DriveUse::kHeld, DiskSignature::kNone, kHeldType},
               {DriveUse::kStacked, DiskSignature::kNone, kStackedType},
               {DriveUse::kBusy, DiskSignature::kNone, kBusyType},
               {DriveUse::kNone, DiskSignature::kFileSystem, kFileSystemSignatureType},
               {DriveUse::kNone, DiskSignature::kSwap, kSwapSignatureType},
               {DriveUse::kNone, DiskSignature::kVolumeManager, kVolumeManagerSignatureType},
               {DriveUse::kNone, DiskSignature::kRaid, kRaidSignatureType},
               {DriveUse::kNone, DiskSignature::kEncrypted, kEncryptedSignatureType},
               {DriveUse::kNone, DiskSignature::kOther, kOtherSignatureType},
               {DriveUse::kNone, DiskSignature::kPartitionTable, kPartitionTableSignatureType}};
  for (const Case& c : cases) {
    // Runs each use and signature with no MBR and with one whose four slots are all empty; the
    // outcome differs only in those four entries.
    for (bool emptyMbr : {false, true}) {
      FakeDisk disk;
      disk.signature = c.signature;
      if (emptyMbr) disk.content = MbrImage({});
      Layout layout = ReadLayout(disk, c.use);
      ASSERT_EQ(layout.error, 0);
      // The whole-disk entry is added behind the slots: 4 + 1 = 5 entries, or just the one.
      ASSERT_EQ(layout.entries.size(), emptyMbr ? 5u : 1u);
      EXPECT_EQ(layout.entries.back().partitionType, c.type);
      EXPECT_EQ(layout.entries.back().startingOffset, 0);
      EXPECT_EQ(uint64_t(layout.entries.back().partitionLength), disk.sizeBytes);
    }
  }
}

// A disk that its partitions or its use refuse already is not probed, so a probe that would fail
// does not hide them.
TEST(DriveLayout, OnlyADiskWithoutEntriesInUseIsProbed) {
  FakeDisk partitioned;
  partitioned.content = MbrImage({{2048, 1000, 0x83}});
  // This error would be the result if the disk were probed, so a normal layout proves that it was
  // not.
  partitioned.signatureError = EIO;
  EXPECT_EQ(Types(ReadLayout(partitioned)), (std::vector<int>{0x83, 0, 0, 0}));
  FakeDisk mounted;
  mounted.signatureError = EIO;
  EXPECT_EQ(Types(ReadLayout(mounted, DriveUse::kMounted)), (std::vector<int>{kMountedType}));
  FakeDisk blank;
  blank.signatureError = EIO;
  // Nothing else says what this disk holds, so the failed probe must be reported; dropping the
  // error would make the disk look blank.
  EXPECT_EQ(ReadLayout(blank).error, EIO);
}

TEST(DriveLayout, FailsWhenTheBufferCannotHoldIt) {
  FakeDisk disk;
  disk.content = MbrImage({{2048, 1000, 0x83}});
  EXPECT_EQ(ReadLayout(disk, DriveUse::kNone, 256).error, ENOBUFS);  // smaller than a sector
  // Copied before readError is set below, so this disk can only fail for want of room.
  FakeDisk big = disk;
  big.sectorSize = 4096;
  big.content = MbrImage({{2048, 1000, 0x83}}, 4096);
  // 2048 bytes would hold a 512-byte sector but not one of 4096, so the limit follows the drive's
  // own sector size.
  EXPECT_EQ(ReadLayout(big, DriveUse::kNone, 2048).error, ENOBUFS);
  // Back to the default buffer, which is large enough, so the error must be the drive's own and
  // not ENOBUFS.
  disk.readError = EIO;
  EXPECT_EQ(ReadLayout(disk).error, EIO);
}

TEST(DriveLayout, EntriesAreNeverReadPastTheBuffer) {
  // Only whole entries behind the header count; a remainder too short for an entry is left out by
  // the division.
  size_t room = (1024 - kDriveLayoutEntriesOffset) / kPartitionInformationSize;
  EXPECT_EQ(LayoutEntriesWithin(4, 1024), 4u);
  EXPECT_EQ(LayoutEntriesWithin(0xFFFFFFFFu, 1024), room);
  // The buffer ends before the entries begin. Subtracting the offset from 4 without a check would
  // wrap to a huge unsigned number and allow the entry.
  EXPECT_EQ(LayoutEntriesWithin(1, 4), 0u);
}

}  // namespace
}  // namespace vesk
