#pragma once

#include <QSize>
#include <cstdint>
#include <string>

namespace vesk {

// What start-up checks of the machine before it opens any window.
class I_StartupEnvironment {
 public:
  virtual ~I_StartupEnvironment() = default;
  virtual std::string KernelName() = 0;
  virtual uint32_t EffectiveUserId() = 0;
  // The primary screen's size in pixels; empty when there is no screen.
  virtual QSize PrimaryScreenSize() = 0;
};

// The running machine (uname, geteuid, the primary QScreen).
I_StartupEnvironment& SystemEnvironment();

// Raises the locked-memory limit, soft and hard, by 16 MiB, so that the drive's I/O buffer and the
// event log can stay in memory. Best effort: a limit that cannot be raised changes nothing visible.
void EnlargeWorkingSet();

}  // namespace vesk
