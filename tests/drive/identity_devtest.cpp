#include <gtest/gtest.h>

#include "drive/mountpoints.h"
#include "drive/storagedescriptors.h"
#include "support/devices.h"

namespace vesk {
namespace {

TEST(LoopDeviceIdentity, DescribesItselfFromSysfs) {
  VESK_REQUIRE_ROOT();
  testing::LoopDevice loop(64 << 20);
  ASSERT_TRUE(loop.Ok());
  SystemRoots roots;
  EXPECT_EQ(BusOfDisk(roots, loop.Name()), kBusUnknown);
  std::vector<uint8_t> device = DeviceDescriptorOfDisk(roots, loop.Name());
  EXPECT_EQ(ReadLe32(&device[device_descriptor::kBusType]), kBusUnknown);
  EXPECT_EQ(device[device_descriptor::kRemovableMedia], 0);
  uint32_t size = uint32_t(device.size());
  device.push_back(0);
  EXPECT_EQ(DescribeDevice(device.data(), size), "");  // a loop device names no vendor or model
  EXPECT_EQ(MountPointList(roots, loop.Name()), "");

  ASSERT_TRUE(loop.FormatAndMount());
  EXPECT_EQ(MountPointList(roots, loop.Name()), loop.MountPoint());
}

}  // namespace
}  // namespace vesk
