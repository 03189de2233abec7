#pragma once

#include "core/game.h"

namespace qv {

void MoveBouncers(Game& game, bool withPlayer);
void MoveWalkers(Game& game, bool withPlayer);

// The nearness test between an enemy and the player: strict on both sides; the
// bounds are 16-bit sums like the fields they come from, so they fail beyond them.
// Strict on both sides; the bounds are wide sums, so the far edges of a large map do not overflow.
inline bool Within(long long value, long long low, long long high) { return low < value && value < high; }

}  // namespace qv
