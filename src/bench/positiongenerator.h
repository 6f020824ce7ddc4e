#pragma once

#include <cstdint>

namespace vesk {

// The generator that picks the random-access test's sectors. Its seeding and 64-bit recurrence are
// fixed, so every run on a drive of a given size visits the same sectors in the same order.
class PositionGenerator {
 public:
  static constexpr uint32_t kSeed = 10231972;

  // The low half takes one step of a 32-bit generator from the seed; the high half is 0.
  explicit PositionGenerator(uint32_t seed = kSeed) : state_(uint32_t(seed * 22695477u + 1u)) {}

  uint64_t State() const { return state_; }

  // A value from 0 to 2147483647: bits 32 to 62 of the next state.
  uint32_t Draw() {
    state_ = state_ * kMultiplier + 1;
    return uint32_t(state_ >> 32) & 0x7FFFFFFFu;
  }

 private:
  static constexpr uint64_t kMultiplier = (uint64_t(346) << 32) + 20021;  // 1486058704437
  uint64_t state_;
};

// The sector nearest to sectorCount x draw / 2147483647, a half rounding up, kept within the drive:
// a draw of 2147483647 would otherwise name the sector one past the last.
uint64_t RandomPosition(uint64_t sectorCount, uint32_t draw);

}  // namespace vesk
