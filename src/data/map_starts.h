// Where the actors of a map start: the loader notes each start cell as it
// reads the map rows.
#pragma once

#include "core/game_globals.h"

namespace qv {

// No bouncers and no walkers yet.
void ClearStarts(GameGlobals& g);
// Cell (row, col) holds `code`: 1 is the player's start, 4 a bouncer's, 5 a
// walker's; other codes start nothing. Raises 6 for a start below row kLastStartRow, 9 for
// a bouncer or walker past the arrays.
void RecordStart(GameGlobals& g, int code, long long row, int col);

}  // namespace qv
