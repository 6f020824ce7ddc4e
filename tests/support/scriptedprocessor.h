#pragma once

#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/processor.h"

namespace vesk::testing {

// Answers each identification leaf with registers made from it (register r holds
// leaf ^ 0x11111111 * (r + 1)), and the time-stamp counter values it is given, in turn (none left:
// no counter). Installed for its lifetime.
class ScriptedProcessor final : public Processor {
 public:
  ScriptedProcessor() { SetProcessor(this); }
  ~ScriptedProcessor() override { SetProcessor(nullptr); }

  static uint32_t RegisterOf(uint32_t leaf, uint32_t r) { return leaf ^ (0x11111111u * (r + 1)); }

  bool Identify(uint32_t leaf, uint32_t registers[4]) override {
    asked.push_back(leaf);
    if (!hasIdentification) return false;
    if (leaf == throwAtLeaf) throw std::runtime_error("no such leaf");
    for (uint32_t r = 0; r < 4; ++r) registers[r] = RegisterOf(leaf, r);
    return true;
  }
  bool TimeStampCounter(uint64_t* value) override {
    if (counter.empty()) return false;
    *value = counter.front();
    counter.pop_front();
    return true;
  }

  bool hasIdentification = true;
  uint32_t throwAtLeaf = 0xFFFFFFFFu;
  std::vector<uint32_t> asked;
  std::deque<uint64_t> counter;
};

}  // namespace vesk::testing
