#pragma once

#include "core/game.h"

namespace qv {

Integer TileAt(Game& game, long long x, long long y);  // code under a map pixel; failure 9 outside
void SteerPlayer(Game& game);
void MovePlayerX(Game& game);
void TryJump(Game& game);
void MovePlayerY(Game& game, bool dying);
void SelectPlayerFrame(Game& game);

}  // namespace qv
