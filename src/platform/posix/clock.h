// The time of day that seeds the random generator.
#pragma once

#include <cstdint>

namespace qv {

// Milliseconds since local midnight.
uint32_t TimeOfDaySeed();

}  // namespace qv
