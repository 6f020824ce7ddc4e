#include "platform/cputimes.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

#include "platform/replaceable.h"

namespace vesk {
namespace {

class ProcStatCpuTimes final : public CpuTimesSource {
 public:
  bool Read(CpuTimes* times) override {
    int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The aggregate line comes first and is far shorter than this.
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0) return false;
    return ParseProcStatCpuLine(std::string_view(buffer, size_t(n)), times);
  }
};

ProcStatCpuTimes procStat;
Replaceable<CpuTimesSource> theCpuTimes{procStat};

}  // namespace

CpuTimesSource& TheCpuTimes() {
  return theCpuTimes.Current();
}

void SetCpuTimesSource(CpuTimesSource* source) {
  theCpuTimes.Install(source);
}

bool ParseProcStatCpuLine(std::string_view text, CpuTimes* times) {
  constexpr std::string_view kPrefix = "cpu ";
  // The trailing space in the prefix keeps out the lines of single processors, such as "cpu0 ".
  if (text.substr(0, kPrefix.size()) != kPrefix) return false;
  text.remove_prefix(kPrefix.size());
  text = text.substr(0, text.find('\n'));
  // user nice system idle iowait irq softirq steal; older kernels stop after fewer fields.
  uint64_t field[8] = {};
  int count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (count < 8) {
    while (p < end && *p == ' ') ++p;
    if (p == end) break;
    auto [next, error] = std::from_chars(p, end, field[count]);
    if (error != std::errc()) return false;
    p = next;
    ++count;
  }
  // The first four fields are required, the last four stay 0 when absent; on failure times is left
  // unchanged.
  if (count < 4) return false;
  const uint64_t user = field[0], nice = field[1], system = field[2], idle = field[3], iowait = field[4],
                 irq = field[5], softirq = field[6], steal = field[7];
  // For "cpu 10 0 5 80 5 1 1 0" idle is 85, kernel 5 + 1 + 1 + 85 = 92 and user 10.
  times->idle = idle + iowait;
  times->kernel = system + irq + softirq + times->idle;
  times->user = user + nice + steal;
  return true;
}

}  // namespace vesk
