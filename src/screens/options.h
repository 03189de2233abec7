#pragma once

#include "core/game.h"

namespace qv {

void OptionsFrame(Game& game);

}  // namespace qv
