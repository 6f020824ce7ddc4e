/*
 * Classifies what a whole disk holds by running libblkid over an open descriptor in up to two
 * passes. The first looks for superblocks only, and OfSuperblock turns the type and usage it finds
 * into a DiskSignature. Only when that pass finds nothing does the second look for a partition
 * table.
 */
#include "platform/disksignature.h"

#include <blkid/blkid.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>

namespace vesk {
namespace {

struct ProbeFree {
  void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};
using Probe = std::unique_ptr<std::remove_pointer_t<blkid_probe>, ProbeFree>;

// A libblkid call can fail without setting errno; EIO then keeps the failure from being answered
// as 0, which means success.
int ProbeError() {
  return errno != 0 ? errno : EIO;
}

bool Value(blkid_probe probe, const char* name, const char** value) {
  return blkid_probe_lookup_value(probe, name, value, nullptr) == 0 && *value;
}

// The type tests come first because libblkid gives LVM members the usage "raid", so LVM2_member
// would otherwise end as kRaid.
DiskSignature OfSuperblock(blkid_probe probe) {
  const char* type = "";
  const char* usage = "";
  Value(probe, "TYPE", &type);
  Value(probe, "USAGE", &usage);
  if (std::strcmp(type, "swap") == 0 || std::strcmp(type, "swsuspend") == 0) return DiskSignature::kSwap;
  if (std::strncmp(type, "LVM", 3) == 0) return DiskSignature::kVolumeManager;
  if (std::strcmp(usage, "raid") == 0) return DiskSignature::kRaid;
  if (std::strcmp(usage, "filesystem") == 0) return DiskSignature::kFileSystem;
  if (std::strcmp(usage, "crypto") == 0) return DiskSignature::kEncrypted;
  return DiskSignature::kOther;
}

}  // namespace

int ProbeDiskSignature(int fd, DiskSignature* signature) {
  // Cleared so that ProbeError cannot pick up an errno left by an earlier call.
  errno = 0;
  Probe probe(blkid_new_probe());
  if (!probe) return ENOMEM;
  if (blkid_probe_set_device(probe.get(), fd, 0, 0) != 0) return ProbeError();

  // As wipefs sees them: a superblock whose checksum is bad still marks data.
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(),
                                    BLKID_SUBLKS_TYPE | BLKID_SUBLKS_USAGE | BLKID_SUBLKS_BADCSUM);
  blkid_probe_enable_partitions(probe.get(), 0);
  int found = blkid_do_safeprobe(probe.get());
  if (found == -1) return ProbeError();
  if (found == 0) {
    *signature = OfSuperblock(probe.get());
    return 0;
  }
  if (found == -2) {  // several signatures that contradict each other
    *signature = DiskSignature::kOther;
    return 0;
  }

  blkid_probe_enable_superblocks(probe.get(), 0);
  blkid_probe_enable_partitions(probe.get(), 1);
  // Drops the state of the first pass, so the next probe starts afresh with partition tables
  // alone.
  blkid_reset_probe(probe.get());
  found = blkid_do_safeprobe(probe.get());
  if (found == -1) return ProbeError();
  *signature = DiskSignature::kNone;
  if (found == 0) {
    // A table that was found but cannot be listed still counts as one, so the disk is not reported
    // as empty.
    blkid_partlist partitions = blkid_probe_get_partitions(probe.get());
    // A table that lists nothing holds nothing (an MBR whose slots are all empty).
    if (!partitions || blkid_partlist_numof_partitions(partitions) > 0)
      *signature = DiskSignature::kPartitionTable;
  } else if (found == -2) {
    *signature = DiskSignature::kPartitionTable;
  }
  return 0;
}

}  // namespace vesk
