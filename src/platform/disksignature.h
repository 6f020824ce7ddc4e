#pragma once

#include "platform/driveplatform.h"

namespace vesk {

// Probes an open disk (or an image file) with libblkid: the superblocks of file systems, swap,
// volume managers and RAID sets first, then partition tables. A table without partitions is no
// signature. 0, or the errno of a probe that could not read the disk.
int ProbeDiskSignature(int fd, DiskSignature* signature);

}  // namespace vesk
