#pragma once

#include "core/game.h"

namespace qv {

void PauseFrame(Game& game);

}  // namespace qv
