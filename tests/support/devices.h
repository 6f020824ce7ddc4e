#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::testing {

// Device tests need root (loop devices); elsewhere they skip with a message.
#define VESK_REQUIRE_ROOT()                                                        \
  do {                                                                             \
    if (!::vesk::testing::IsRoot()) GTEST_SKIP() << "needs root for loop devices"; \
  } while (0)

bool IsRoot();

// The folder below which device tests keep their image files and mount points; the CTest cleanup
// fixture removes exactly what lies there (loop devices over its images, mounts below it).
std::string DevtestDir();

// Runs a shell command; answers its exit status (-1 when it could not run).
int Run(const std::string& command);
// Runs a command and answers its standard output.
std::string RunOutput(const std::string& command);

// A loop device over an image file made by the test. The image is made of the given bytes, padded
// with zeros to size. Detached and removed on destruction.
class LoopDevice {
 public:
  LoopDevice(uint64_t size, const std::vector<uint8_t>& leadingBytes = {}, uint32_t sectorSize = 512);
  // A loop device stacked on a block device the test made (another loop device or its partition),
  // from offset on; the cleanup fixture detaches it before what it is stacked on.
  struct StackedOn {
    std::string device;
    uint64_t offset = 0;
  };
  explicit LoopDevice(const StackedOn& backing);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool Ok() const { return !device_.empty(); }
  const std::string& Device() const { return device_; }  // "/dev/loopN"
  std::string Name() const;                              // "loopN"
  const std::string& Image() const { return image_; }
  // The device's bytes [offset, offset + length), read through the image file.
  std::vector<uint8_t> ReadImage(uint64_t offset, uint64_t length) const;

  // Runs a command that makes a signature ("mkswap") with the device as its last argument.
  bool Format(const std::string& command);
  // Mounts the device below the devtest folder.
  bool Mount();
  // Makes an ext4 file system on the whole device and mounts it.
  bool FormatAndMount();
  const std::string& MountPoint() const { return mountPoint_; }
  void Unmount();

 private:
  std::string image_;
  std::string device_;
  std::string mountPoint_;
};

}  // namespace vesk::testing
