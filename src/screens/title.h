#pragma once

#include "core/game.h"

namespace qv {

void TitleFrame(Game& game);
void DrawMenuBackground(Game& game, int direction);  // +1 down (title), -1 up (options)

}  // namespace qv
