// Loading a game file, and asking the user for one.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

// What a game may cost, far above any real game: the longest game file read,
// and the most cells its map may have (16 times a 1023 x 1023 map). A game
// past either fails to load with 7 before its map takes any memory.
inline constexpr size_t kMaxGameFileBytes = 64u << 20;
inline constexpr long long kMaxMapCells = 16ll << 20;

void LoadGameFile(Game& game, const std::string& path);  // empty path asks the user
std::string AskGameFile(Game& game);                     // chosen path, or empty on cancel

}  // namespace qv
