/*
 * Checks what a probe of a whole disk reports for images that are blank, hold plain data, or carry
 * a file system, swap, volume manager, RAID or partition table signature. ImageFile puts the
 * leading bytes of a case into a temporary file of fixed size, and a tool such as mkfs may then
 * write to it. Only after that is the file opened read-only and probed.
 */
#include "platform/disksignature.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/devices.h"
#include "support/diskimages.h"

namespace vesk {
namespace {

using testing::GptImage;
using testing::MbrImage;

// 16 MiB, or 32768 sectors of 512 bytes. The images with structures at the end of the disk are
// built for this size, so it must match the size of the file.
constexpr uint64_t kDiskBytes = 16 << 20;

// A disk image in a folder of the test's own, removed with it.
class ImageFile {
 public:
  explicit ImageFile(const std::vector<uint8_t>& leading) {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char pattern[] = "/tmp/vesk-signature-XXXXXX";
    folder_ = mkdtemp(pattern) ? pattern : "";
    path_ = folder_ + "/disk.img";
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(leading.data()), std::streamsize(leading.size()));
    // Extends the file with zero bytes, so a case gives only the bytes it cares about and an empty
    // one becomes a blank disk.
    std::filesystem::resize_file(path_, kDiskBytes);
  }
  ~ImageFile() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& Path() const { return path_; }

  // Returns 0 or an error number; a failed open is reported the same way as a failed probe.
  int Probe(DiskSignature* signature) const {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ProbeDiskSignature(fd, signature);
    close(fd);
    return error;
  }

 private:
  std::string folder_;
  std::string path_;
};

std::vector<uint8_t> Data(size_t size) {
  // The fixed seed gives the same bytes on each run, so the data cannot by chance look like a
  // signature in one run and not in the next.
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  return bytes;
}

TEST(DiskSignature, NamesWhatTheWholeDiskHolds) {
  struct Case {
    const char* what;
    std::vector<uint8_t> leading;
    const char* tool;  // run on the image first, or null
    DiskSignature signature;
  } cases[] = {
      {"blank", {}, nullptr, DiskSignature::kNone},
      {"data without a signature", Data(kDiskBytes), nullptr, DiskSignature::kNone},
      {"MBR whose slots are all empty", MbrImage({}), nullptr, DiskSignature::kNone},
      {"ext4", {}, "mkfs.ext4 -q -F", DiskSignature::kFileSystem},
      {"vfat", {}, "mkfs.vfat", DiskSignature::kFileSystem},
      {"swap", {}, "mkswap", DiskSignature::kSwap},
      {"LVM physical volume", testing::LvmLabelImage(), nullptr, DiskSignature::kVolumeManager},
      {"md 0.90 member (in the last sectors)", testing::MdTailImage(kDiskBytes), nullptr,
       DiskSignature::kRaid},
      {"MBR with a partition", MbrImage({{2048, 4096, 0x83}}), nullptr, DiskSignature::kPartitionTable},
      {"GPT with a partition", GptImage({{2048, 4096}}, kDiskBytes / 512), nullptr,
       DiskSignature::kPartitionTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageFile image(c.leading);
    if (c.tool) {
      // The tool must be installed: if it cannot be run, the test fails here instead of probing an
      // image that is still blank.
      ASSERT_EQ(testing::Run(std::string(c.tool) + " '" + image.Path() + "' >/dev/null 2>&1"), 0) << c.tool;
    }
    // No case expects kOther, so a probe that returns 0 without setting the signature is caught.
    DiskSignature signature = DiskSignature::kOther;
    ASSERT_EQ(image.Probe(&signature), 0);
    EXPECT_EQ(signature, c.signature);
  }
}

TEST(DiskSignature, AProbeWithoutADiskIsAnError) {
  DiskSignature signature = DiskSignature::kNone;
  EXPECT_NE(ProbeDiskSignature(-1, &signature), 0);
}

}  // namespace
}  // namespace vesk
