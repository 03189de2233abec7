#pragma once

#include "core/game.h"

namespace qv {

void PlayFrame(Game& game);

}  // namespace qv
