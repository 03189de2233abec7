// Loading a game file, and asking the user for one.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

void LoadGameFile(Game& game, const std::string& path);  // empty path asks the user
std::string AskGameFile(Game& game);                     // chosen path, or empty on cancel

}  // namespace qv
