/*
 * Lays out partition tables and disk signatures in zero-filled byte vectors, writing integers
 * little-endian through Put32 and Put64. GptImage starts from MbrImage for its protective first
 * sector and appends the header and entries. Each checksum is computed once the bytes it covers
 * are in place.
 */
#include "diskimages.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vesk::testing {
namespace {

constexpr uint32_t kGptEntries = 128;
constexpr uint32_t kGptEntrySize = 128;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

void Put64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
  Put32(bytes, at, uint32_t(value));
  Put32(bytes, at + 4, uint32_t(value >> 32));
}

uint32_t Crc(const uint8_t* data, size_t size) {
  return uint32_t(crc32(0, data, uInt(size)));
}

}  // namespace

std::vector<uint8_t> MbrImage(const std::vector<ImagePartition>& slots, uint32_t sectorSize,
                              uint32_t diskSignature) {
  std::vector<uint8_t> bytes(sectorSize, 0);
  Put32(bytes, 440, diskSignature);
  for (size_t i = 0; i < slots.size() && i < 4; ++i) {
    size_t at = 446 + 16 * i;
    bytes[at] = slots[i].boot ? 0x80 : 0;
    bytes[at + 4] = slots[i].type;
    Put32(bytes, at + 8, uint32_t(slots[i].firstSector));
    // The field has 32 bits, so a longer partition is capped at the largest count instead of being
    // cut to its low bits.
    Put32(bytes, at + 12, uint32_t(std::min<uint64_t>(slots[i].sectors, 0xFFFFFFFFu)));
  }
  bytes[510] = 0x55;
  bytes[511] = 0xAA;
  return bytes;
}

std::vector<uint8_t> GptImage(const std::vector<ImagePartition>& partitions, uint64_t diskSectors,
                              uint32_t sectorSize) {
  // One partition of type 0xEE covers the disk from sector 1 on, so tools that know only the MBR
  // see no free space.
  std::vector<uint8_t> bytes =
      MbrImage({{1, std::min<uint64_t>(diskSectors - 1, 0xFFFFFFFFu), 0xEE, false}}, sectorSize, 0);
  // Rounded up to whole sectors: the 16384 bytes of entries take 32 sectors of 512 bytes or 4 of
  // 4096.
  uint64_t entrySectors = (kGptEntries * kGptEntrySize + sectorSize - 1) / sectorSize;
  bytes.resize(size_t(sectorSize * (2 + entrySectors)), 0);

  uint8_t* entries = bytes.data() + 2 * sectorSize;
  for (size_t i = 0; i < partitions.size() && i < kGptEntries; ++i) {
    std::vector<uint8_t> entry(kGptEntrySize, 0);
    // Linux file system data, 0FC63DAF-8483-4772-8E79-3D69D8477DE4, in its mixed-endian layout.
    const uint8_t type[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                              0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};
    std::memcpy(entry.data(), type, 16);
    entry[16] = uint8_t(i + 1);  // a unique partition GUID
    Put64(entry, 32, partitions[i].firstSector);
    // The last sector is inclusive: 2048 sectors from 2048 on end at 4095.
    Put64(entry, 40, partitions[i].firstSector + partitions[i].sectors - 1);
    std::memcpy(entries + i * kGptEntrySize, entry.data(), kGptEntrySize);
  }

  std::vector<uint8_t> header(92, 0);
  std::memcpy(header.data(), "EFI PART", 8);
  Put32(header, 8, 0x00010000);
  Put32(header, 12, 92);
  Put64(header, 24, 1);
  Put64(header, 32, diskSectors - 1);
  Put64(header, 40, 2 + entrySectors);
  // The last usable sector leaves room for a backup table at the disk's end: with 2000000 sectors
  // of 512 bytes, sectors 34 to 1999966 are usable, then come 32 sectors of entries and one of
  // header.
  Put64(header, 48, diskSectors - 2 - entrySectors);
  header[56] = 0x5A;  // a disk GUID
  Put64(header, 72, 2);
  Put32(header, 80, kGptEntries);
  Put32(header, 84, kGptEntrySize);
  Put32(header, 88, Crc(entries, kGptEntries * kGptEntrySize));
  // This sum also covers the entries' CRC at 88, so it comes second, and it must be taken while
  // its own field is still zero.
  Put32(header, 16, Crc(header.data(), header.size()));
  std::memcpy(bytes.data() + sectorSize, header.data(), header.size());
  return bytes;
}

std::vector<uint8_t> LvmLabelImage() {
  std::vector<uint8_t> bytes(1024, 0);
  uint8_t* label = bytes.data() + 512;
  std::memcpy(label, "LABELONE", 8);
  Put64(bytes, 512 + 8, 1);    // the label's own sector
  Put32(bytes, 512 + 20, 32);  // where the physical volume header starts
  std::memcpy(label + 24, "LVM2 001", 8);
  std::memcpy(label + 32, "Vesk0123456789abcdefghijklmnopqr", 32);
  Put64(bytes, 512 + 64, 16ull << 20);
  // LVM's CRC is zlib's without the final inversion, seeded with 0xf597a6cf, over the label from
  // its offset field on.
  uint32_t crc = uint32_t(crc32(~0xf597a6cfu, label + 20, 512 - 20)) ^ 0xFFFFFFFFu;
  // The field at 16 lies before the covered range, which begins at 20, so storing the sum does not
  // change what it was taken over.
  Put32(bytes, 512 + 16, crc);
  return bytes;
}

std::vector<uint8_t> MdTailImage(uint64_t diskBytes) {
  constexpr uint64_t kReserved = 64 << 10;
  std::vector<uint8_t> bytes(diskBytes, 0);
  // Rounds down to a multiple of 64 KiB, then steps back one block: 1 MiB and 1 MiB + 1000 bytes
  // both give 983040. diskBytes must be at least 64 KiB, or the subtraction wraps.
  size_t at = size_t((diskBytes & ~(kReserved - 1)) - kReserved);
  Put32(bytes, at, 0xa92b4efc);  // the md magic
  Put32(bytes, at + 8, 90);      // version 0.90.0
  Put32(bytes, at + 20, 0x56455348);
  Put32(bytes, at + 28, 1);  // RAID 1
  Put32(bytes, at + 36, 2);  // of two disks
  Put32(bytes, at + 40, 2);
  return bytes;
}

}  // namespace vesk::testing
