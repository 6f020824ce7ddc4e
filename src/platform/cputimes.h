#pragma once

#include <cstdint>
#include <string_view>

namespace vesk {

// Processor times of the whole machine, summed over all processors, in the units of their source.
// Kernel time includes idle time, so the busy share is (kernel - idle + user) / (kernel + user).
struct CpuTimes {
  uint64_t idle = 0;
  uint64_t kernel = 0;
  uint64_t user = 0;
};

// Where the processor times come from: /proc/stat unless a test installed a scripted source.
class CpuTimesSource {
 public:
  virtual ~CpuTimesSource() = default;
  // False when the times cannot be read.
  virtual bool Read(CpuTimes* times) = 0;
};

CpuTimesSource& TheCpuTimes();
// Installs source (not owned); nullptr restores /proc/stat.
void SetCpuTimesSource(CpuTimesSource* source);

// The aggregate "cpu" line of /proc/stat: idle = idle + iowait; kernel = system + irq + softirq +
// idle; user = user + nice + steal. False for a text that does not begin with such a line.
bool ParseProcStatCpuLine(std::string_view text, CpuTimes* times);

}  // namespace vesk
