#pragma once

#include "core/game.h"

namespace qv {

void ResultFrame(Game& game);

}  // namespace qv
