/*
 * Answers the process's drive platform through one atomic pointer: the installed platform or,
 * while the pointer is null, a Linux one constructed on the first call.
 */
#include "platform/driveplatform.h"

#include <atomic>

#include "platform/linuxdriveplatform.h"

namespace vesk {
namespace {

std::atomic<DrivePlatform*> installed{nullptr};

}  // namespace

DrivePlatform& TheDrivePlatform() {
  static LinuxDrivePlatform linuxPlatform;
  DrivePlatform* platform = installed.load(std::memory_order_acquire);
  return platform ? *platform : linuxPlatform;
}

DrivePlatform* SetDrivePlatform(DrivePlatform* platform) {
  return installed.exchange(platform, std::memory_order_acq_rel);
}

}  // namespace vesk
