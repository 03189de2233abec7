#pragma once

#include "core/game.h"

namespace qv {

void MoveBouncers(Game& game, bool withPlayer);
void MoveWalkers(Game& game, bool withPlayer);

// The nearness test between an enemy and the player: strict on both sides; the
// bounds are 16-bit sums like the fields they come from, so they fail beyond them.
inline bool Within(long long value, Integer low, Integer high) { return low < value && value < high; }

}  // namespace qv
