// The one pseudo-random generator of the game: each draw a Single in [0, 1).
#pragma once

#include <cstdint>

namespace qv {

class Random {
 public:
  void Seed(uint32_t seed) { state_ = seed * 2654435761u + 0x9E3779B9u; if (state_ == 0) state_ = 1; }
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * (1.0f / 16777216.0f);
  }

 private:
  uint32_t state_ = 1;
};

}  // namespace qv
