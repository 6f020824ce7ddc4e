#include "platform/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "platform/replaceable.h"

namespace vesk {
namespace {

class MachineProcessor final : public Processor {
 public:
  bool Identify(uint32_t leaf, uint32_t registers[4]) override {
#if defined(__x86_64__) || defined(__i386__)
    // __get_cpuid would refuse a leaf above the maximum the processor lists; it is asked all the same.
    __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
    return true;
#else
    (void)leaf;
    (void)registers;
    return false;
#endif
  }

  bool TimeStampCounter(uint64_t* value) override {
#if defined(__x86_64__) || defined(__i386__)
    *value = __rdtsc();
    return true;
#else
    (void)value;
    return false;
#endif
  }
};

MachineProcessor machineProcessor;
Replaceable<Processor> theProcessor{machineProcessor};

}  // namespace

Processor& TheProcessor() {
  return theProcessor.Current();
}

void SetProcessor(Processor* processor) {
  theProcessor.Install(processor);
}

}  // namespace vesk
