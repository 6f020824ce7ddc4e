#include "platform/deviceevents.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vesk {
namespace {

constexpr std::string_view kBlockSubsystem = "SUBSYSTEM=block";
// The kernel builds each uevent in a buffer of a few KiB; a longer datagram is cut, not lost.
constexpr size_t kMessageBytes = 8192;
// The multicast group of the kernel's own events (udev's rebroadcasts are group 2).
constexpr uint32_t kKernelEventGroup = 1;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(int64_t milliseconds) {
  timespec pause{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

int OpenUeventSocket() {
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return -1;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = kKernelEventGroup;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class KernelDeviceEvents final : public DeviceEvents {
 public:
  KernelDeviceEvents(int stop, int socket) : stop_(stop), socket_(socket) {}
  ~KernelDeviceEvents() override {
    close(stop_);
    if (socket_ >= 0) close(socket_);
  }
  KernelDeviceEvents(const KernelDeviceEvents&) = delete;
  KernelDeviceEvents& operator=(const KernelDeviceEvents&) = delete;

  DeviceWake Wait(int timeoutMs) override;
  void Stop() override {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(stop_, &one, sizeof one);
  }

 private:
  // Reads every message waiting; true when the kernel reported a block device, or when messages
  // were lost (the socket's buffer overran), as one of them may have been about a block device.
  bool DrainBlockEvents();

  const int stop_;
  int socket_;  // only the waiting thread touches it
};

DeviceWake KernelDeviceEvents::Wait(int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    int64_t left = deadline - NowMs();
    if (left < 0) left = 0;
    pollfd fds[2] = {{stop_, POLLIN, 0}, {socket_, POLLIN, 0}};
    int ready = poll(fds, socket_ >= 0 ? 2 : 1, int(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      // Nothing to wait on: the time still passes, so a caller that checks after each wait does not
      // spin.
      SleepMs(left);
      return DeviceWake::kTimeout;
    }
    if (fds[0].revents & POLLIN) return DeviceWake::kStopped;
    if (ready > 0 && socket_ >= 0 && fds[1].revents != 0 && DrainBlockEvents()) return DeviceWake::kEvent;
    if (left == 0) return DeviceWake::kTimeout;
  }
}

bool KernelDeviceEvents::DrainBlockEvents() {
  bool found = false;
  char message[kMessageBytes];
  for (;;) {
    sockaddr_nl sender{};
    socklen_t senderSize = sizeof sender;
    ssize_t size = recvfrom(socket_, message, sizeof message, MSG_DONTWAIT,
                            reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (size < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOBUFS) {
        found = true;
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) return found;
      // A socket that fails otherwise would wake every poll: the periodic wait goes on without it.
      close(socket_);
      socket_ = -1;
      return true;
    }
    // Only the kernel sends from port 0; anything else is no report of a device.
    if (sender.nl_pid != 0) continue;
    if (IsBlockDeviceEvent(std::string_view(message, std::min(size_t(size), sizeof message)))) found = true;
  }
}

}  // namespace

std::unique_ptr<DeviceEvents> OpenKernelDeviceEvents(bool withSocket) {
  int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop < 0) return nullptr;
  return std::make_unique<KernelDeviceEvents>(stop, withSocket ? OpenUeventSocket() : -1);
}

bool IsBlockDeviceEvent(std::string_view message) {
  // The first field is the "action@devpath" header; the others are KEY=value.
  size_t end = message.find('\0');
  while (end != std::string_view::npos && end + 1 < message.size()) {
    size_t start = end + 1;
    end = message.find('\0', start);
    if (message.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) ==
        kBlockSubsystem)
      return true;
  }
  return false;
}

}  // namespace vesk
