#pragma once

#include "core/game.h"

namespace qv {

bool StartStage(Game& game, bool fromSave);
void ResetEnemies(Game& game);
void ClearEnemiesNear(Game& game);
// What a menu does after a successful StartStage: the jump key freed, play next, the confirm sound.
void EnterPlay(Game& game);

}  // namespace qv
