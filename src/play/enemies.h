#pragma once

#include "core/game.h"

namespace qv {

void MoveBouncers(Game& game, bool withPlayer);
void MoveWalkers(Game& game, bool withPlayer);

}  // namespace qv
