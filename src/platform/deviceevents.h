#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace vesk {

// Why DeviceEvents::Wait returned.
enum class DeviceWake {
  kEvent,    // the kernel reported a block device added, changed or removed
  kTimeout,  // the time given passed without one
  kStopped,  // Stop was called
};

// The kernel's block-device events, awaited by one thread and ended from another.
class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;

  // Waits up to timeoutMs for a block-device event. Events of other subsystems do not end the wait.
  virtual DeviceWake Wait(int timeoutMs) = 0;
  // From any thread: ends a Wait under way, and every later Wait answers kStopped at once.
  virtual void Stop() = 0;
};

// Events from the kernel's netlink uevent socket (group 1: the kernel's own events, so no udev
// daemon is needed). Without the socket (withSocket false, or a socket the system refuses) Wait
// only times out or stops. Null when not even the stop signal can be made.
std::unique_ptr<DeviceEvents> OpenKernelDeviceEvents(bool withSocket = true);

// Whether one uevent message ("action@devpath", then "KEY=value" fields, each ending in a zero byte)
// is of the block subsystem.
bool IsBlockDeviceEvent(std::string_view message);

}  // namespace vesk
