#pragma once

#include <cstdint>

namespace vesk {

// The processor's identification instruction (CPUID) and time-stamp counter. Tests replace it
// through SetProcessor.
class Processor {
 public:
  virtual ~Processor() = default;
  // EAX, EBX, ECX and EDX of the leaf with sub-leaf 0, asked whether or not the processor lists
  // the leaf; false on a processor without the instruction.
  virtual bool Identify(uint32_t leaf, uint32_t registers[4]) = 0;
  // False on a processor without a time-stamp counter.
  virtual bool TimeStampCounter(uint64_t* value) = 0;
};

// The processor in force: this machine's unless a test installed another one.
Processor& TheProcessor();

// Installs processor (not owned); nullptr restores this machine's.
void SetProcessor(Processor* processor);

}  // namespace vesk
