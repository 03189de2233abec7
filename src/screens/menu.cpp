/*
 * Moves the cursor shared by the menus and switches to play.
 */
#include "screens/menu.h"

#include "audio/sound.h"
#include "core/keyboard.h"

namespace qv {

namespace {

// `step` is +1 for down, -1 for up.
void StepCursor(Game& game, int vk, int step, int rowCount, RowSkipped skipped) {
  GameGlobals& g = game.g;
  if (!LockedPress(game, vk, kHoldCursor)) return;
  g.menuCursor = g.menuCursor + step;
  // Asked before the wrap, so the rule also sees -1 and rowCount; going down from 0 with row 1
  // skipped gives 2.
  if (skipped(game, g.menuCursor)) g.menuCursor = g.menuCursor + step;
  // With 3 rows, down from 2 gives 3, then 0.
  if (step > 0 && g.menuCursor == rowCount) g.menuCursor = 0;
  if (step < 0 && g.menuCursor == -1) g.menuCursor = rowCount - 1;
  PlayMenuSound(game, g.cursorSound);
}

}  // namespace

void MoveMenuCursor(Game& game, int rowCount, RowSkipped skipped) {
  StepCursor(game, game.g.keyDown, +1, rowCount, skipped);
  StepCursor(game, game.g.keyUp, -1, rowCount, skipped);
}

void EnterPlay(Game& game) {
  GameGlobals& g = game.g;
  g.keyReadyFrame[g.keyJump] = 0;
  g.mode = ModePlay;
  PlayMenuSound(game, g.decideSound);
}

}  // namespace qv
