// The program's pseudo-random source: uniform single-precision values from 0
// (included) to 1 (excluded), never seeded, so every run draws the same.
#pragma once

#include <cstdint>

namespace vorplex {

class PseudoRandom {
 public:
  float Next() {
    // A 24-bit linear congruential generator, as wide as the mantissa.
    state_ = (state_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return static_cast<float>(state_) / 16777216.0f;
  }

 private:
  uint32_t state_ = 0x50000u;
};

}  // namespace vorplex
