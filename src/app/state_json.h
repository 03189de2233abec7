// The replay tool's state line: every field of the shared record as JSON.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

std::string StateJson(const Game& game, long turn, const std::string& caption, bool withMap);

}  // namespace qv
