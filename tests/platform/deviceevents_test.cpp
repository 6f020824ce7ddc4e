#include "platform/deviceevents.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace std::string_literals;

TEST(DeviceEvents, OnlyBlockSubsystemMessagesAreBlockDeviceEvents) {
  struct Case {
    std::string message;
    bool block;
  } cases[] = {
      {"change@/devices/virtual/block/loop7\0ACTION=change\0DEVPATH=/devices/virtual/block/loop7\0"
       "SUBSYSTEM=block\0MAJOR=7\0MINOR=7\0"s,
       true},
      {"add@/devices/virtual/block/loop7/loop7p1\0ACTION=add\0SUBSYSTEM=block\0DEVTYPE=partition\0"s, true},
      // Cut off after the field, without its zero byte.
      {"remove@/devices/virtual/block/loop7\0ACTION=remove\0SUBSYSTEM=block"s, true},
      {"add@/devices/virtual/bdi/7:7\0ACTION=add\0SUBSYSTEM=bdi\0"s, false},
      {"add@/devices/x\0SUBSYSTEM=blocks\0"s, false},
      {"add@/devices/x\0XSUBSYSTEM=block\0"s, false},
      // The header is no field.
      {"SUBSYSTEM=block\0ACTION=add\0"s, false},
      {"SUBSYSTEM=block"s, false},
      {""s, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBlockDeviceEvent(c.message), c.block) << c.message;
}

// Without the event socket the wait still times out, so a periodic check goes on; Stop ends a wait
// under way at once and every later one.
TEST(DeviceEvents, WithoutTheSocketTheWaitTimesOutAndStops) {
  std::unique_ptr<DeviceEvents> events = OpenKernelDeviceEvents(false);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->Wait(20), DeviceWake::kTimeout);
  EXPECT_EQ(events->Wait(0), DeviceWake::kTimeout);

  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    events->Stop();
  });
  EXPECT_EQ(events->Wait(60000), DeviceWake::kStopped);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // not the minute
  EXPECT_EQ(events->Wait(60000), DeviceWake::kStopped);
}

}  // namespace
}  // namespace vesk
