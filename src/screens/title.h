#pragma once

#include "core/game.h"

namespace qv {

void TitleFrame(Game& game);

}  // namespace qv
