/*
 * Makes loop devices for tests by running losetup, mkfs and mount through the shell, and takes
 * them down again. A constructor keeps the attached node's path in device_; when that stays empty
 * the set-up failed, and Format and Mount refuse to act. Image files and mount points lie in the
 * DevtestDir folder under names from UniqueName.
 */
#include "devices.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

namespace vesk::testing {

bool IsRoot() {
  return geteuid() == 0;
}

std::string DevtestDir() {
  std::string dir = VESK_SUPPORT_DEVTEST_DIR;
  mkdir(dir.c_str(), 0700);
  return dir;
}

int Run(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  // A shell ended by a signal gives -1 too, while a command the shell cannot find gives its
  // ordinary status 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

namespace {

std::string UniqueName(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  return prefix + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000000);
}

}  // namespace

LoopDevice::LoopDevice(uint64_t size, const std::vector<uint8_t>& leadingBytes, uint32_t sectorSize) {
  image_ = DevtestDir() + "/" + UniqueName("image-") + ".img";
  {
    // The inner scope closes the stream, so the leading bytes have reached the file before
    // truncate sets its size and losetup opens it.
    std::ofstream file(image_, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(leadingBytes.data()), std::streamsize(leadingBytes.size()));
  }
  if (truncate(image_.c_str(), off_t(size)) != 0) return;
  device_ = RunOutput("losetup --find --show --partscan --sector-size " + std::to_string(sectorSize) + " '" +
                      image_ + "' 2>/dev/null");
  if (device_.rfind("/dev/loop", 0) != 0) device_.clear();
}

LoopDevice::LoopDevice(const StackedOn& backing) {
  if (backing.device.rfind("/dev/loop", 0) != 0) return;
  device_ = RunOutput("losetup --find --show --offset " + std::to_string(backing.offset) + " '" +
                      backing.device + "' 2>/dev/null");
  if (device_.rfind("/dev/loop", 0) != 0) device_.clear();
}

LoopDevice::~LoopDevice() {
  // A mounted file system keeps the loop device busy, so unmounting comes before detaching, and
  // the image goes last.
  Unmount();
  if (!device_.empty()) Run("losetup -d '" + device_ + "' 2>/dev/null");
  if (!image_.empty()) unlink(image_.c_str());
}

std::string LoopDevice::Name() const {
  // For an empty device_ rfind gives npos, and npos + 1 wraps to 0, so the name is empty too.
  return device_.substr(device_.rfind('/') + 1);
}

std::vector<uint8_t> LoopDevice::ReadImage(uint64_t offset, uint64_t length) const {
  std::vector<uint8_t> bytes(length);
  std::ifstream file(image_, std::ios::binary);
  file.seekg(std::streamoff(offset));
  file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(length));
  // A range that crosses the image's end comes back shortened; a device without an image gives no
  // bytes.
  bytes.resize(size_t(file.gcount()));
  return bytes;
}

bool LoopDevice::Format(const std::string& command) {
  return !device_.empty() && Run(command + " '" + device_ + "' >/dev/null 2>&1") == 0;
}

bool LoopDevice::FormatAndMount() {
  // Without these options the kernel would finish the inode tables in the background after
  // mounting, writing to the device while a test looks at it.
  return Format("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0") && Mount();
}

bool LoopDevice::Mount() {
  if (device_.empty()) return false;
  mountPoint_ = DevtestDir() + "/" + UniqueName("mnt-");
  mkdir(mountPoint_.c_str(), 0700);
  if (Run("mount '" + device_ + "' '" + mountPoint_ + "' 2>/dev/null") != 0) {
    rmdir(mountPoint_.c_str());
    mountPoint_.clear();
    return false;
  }
  return true;
}

void LoopDevice::Unmount() {
  if (mountPoint_.empty()) return;
  Run("umount '" + mountPoint_ + "' 2>/dev/null");
  rmdir(mountPoint_.c_str());
  mountPoint_.clear();
}

}  // namespace vesk::testing
