// What the title, options and result menus share: the cursor and the step into play.
#pragma once

#include "core/game.h"

namespace qv {

// A menu's row-skip rule: true when the cursor, having just stepped onto
// `row`, steps once more in the same direction.
using RowSkipped = bool (*)(Game& game, int row);
inline bool NoRowSkipped(Game&, int) { return false; }

// The cursor moves down on a locked press of the down key, then up on one of
// the up key, each with the cursor sound; a skipped row is passed over and
// each end wraps to the other, only in the direction of the move.
void MoveMenuCursor(Game& game, int rowCount, RowSkipped skipped);

// What a menu does after a successful StartStage: the jump key freed, play next, the confirm sound.
void EnterPlay(Game& game);

}  // namespace qv
