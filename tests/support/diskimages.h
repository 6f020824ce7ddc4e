#pragma once

#include <cstdint>
#include <vector>

namespace vesk::testing {

// Partition tables built as bytes, to be the leading bytes of a fake disk or a loop device image.

struct ImagePartition {
  uint64_t firstSector;
  uint64_t sectors;
  uint8_t type = 0x83;  // MBR type byte (ignored in a GPT)
  bool boot = false;
};

// Sector 0 with the given slots (at most 4) and the 0x55AA signature.
std::vector<uint8_t> MbrImage(const std::vector<ImagePartition>& slots, uint32_t sectorSize = 512,
                              uint32_t diskSignature = 0x12345678);

// A protective MBR, then the primary GPT header at LBA 1 and its 128 entries from LBA 2, with
// valid CRCs, so the kernel lists the partitions too.
std::vector<uint8_t> GptImage(const std::vector<ImagePartition>& partitions, uint64_t diskSectors,
                              uint32_t sectorSize = 512);

// Signatures that need tools or services the tests do not have (pvcreate, mdadm), as bytes:
// an LVM2 physical volume's label in sector 1, with its CRC, as pvcreate writes it.
std::vector<uint8_t> LvmLabelImage();
// A whole image of diskBytes whose only signature is an md superblock of format 0.90, which lies
// in the disk's last 64 KiB-aligned 64 KiB.
std::vector<uint8_t> MdTailImage(uint64_t diskBytes);

}  // namespace vesk::testing
