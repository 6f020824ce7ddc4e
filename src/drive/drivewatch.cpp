#include "drive/drivewatch.h"

#include <string>

#include "drive/runlog.h"

namespace vesk {
namespace {

// The check runs at least this often, so a use whose event was missed (or a system without the
// event socket) is found all the same.
constexpr int kRecheckMs = 1000;

}  // namespace

bool DriveWatch::Start(DrivePlatform* platform, const CatalogueEntry& drive, uint32_t index) {
  Stop();
  events_ = platform->WatchDevices();
  if (!events_) return false;
  platform_ = platform;
  drive_ = drive;
  index_ = index;
  inUse_.store(false, std::memory_order_release);
  thread_ = StartThread(&DriveWatch::Run, this);
  if (!thread_.Started()) {
    events_.reset();
    return false;
  }
  return true;
}

void DriveWatch::Stop() {
  if (events_) events_->Stop();
  thread_.Join();
  events_.reset();
}

int DriveWatch::Run(void* watch) {
  static_cast<DriveWatch*>(watch)->Watch();
  return 0;
}

void DriveWatch::Watch() {
  while (events_->Wait(kRecheckMs) != DeviceWake::kStopped) {
    std::string user;
    if (platform_->ListedUse(drive_, &user) == DriveUse::kNone) continue;
    // The flag before the line: whoever reads the line finds the writes refused.
    inUse_.store(true, std::memory_order_release);
    LogPrint("写入介质 %d: 正在使用中 (%s)", int(index_), user.c_str());
    return;
  }
}

}  // namespace vesk
