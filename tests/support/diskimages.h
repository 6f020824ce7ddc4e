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

}  // namespace vesk::testing
