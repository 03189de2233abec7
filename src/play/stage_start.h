/*
 * Sets up a stage; a failure shows a message, returns false.
 */
#pragma once

#include "core/game.h"

namespace qv {

bool StartStage(Game& game, bool fromSave);
void ResetEnemies(Game& game);
void ClearEnemiesNear(Game& game);

}  // namespace qv
