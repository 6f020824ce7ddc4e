/*
 * Answers start-up's questions about the machine through one shared object and raises the
 * process's locked-memory limit, where a failed call leaves the old limit in force.
 */
#include "app/environment.h"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <cerrno>

#include "drive/runlog.h"

namespace vesk {
namespace {

constexpr rlim_t kWorkingSetIncrease = 16777216;

class SystemStartupEnvironment : public I_StartupEnvironment {
 public:
  std::string KernelName() override {
    utsname name{};
    return uname(&name) == 0 ? name.sysname : "";
  }
  uint32_t EffectiveUserId() override { return geteuid(); }
  QSize PrimaryScreenSize() override {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
  }
};

// RLIM_INFINITY is the largest rlim_t, so a limit within 16 MiB of it becomes unlimited instead of
// wrapping round to a small one; 8388608 becomes 25165824.
rlim_t Raised(rlim_t limit) {
  if (limit == RLIM_INFINITY || limit >= RLIM_INFINITY - kWorkingSetIncrease) return RLIM_INFINITY;
  return limit + kWorkingSetIncrease;
}

}  // namespace

I_StartupEnvironment& SystemEnvironment() {
  static SystemStartupEnvironment environment;
  return environment;
}

void EnlargeWorkingSet() {
  rlimit limit{};
  if (getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return;
  // Both rise by the same amount, so soft stays at or below hard, as setrlimit demands.
  limit.rlim_cur = Raised(limit.rlim_cur);
  limit.rlim_max = Raised(limit.rlim_max);
  // No run log is open during start-up, so the line is dropped: the failure changes nothing visible.
  if (setrlimit(RLIMIT_MEMLOCK, &limit) != 0)
    LogPrint("** SetProcessWorkingSetSize 错误 %u", unsigned(errno));
}

}  // namespace vesk
