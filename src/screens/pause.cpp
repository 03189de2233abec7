#include "screens/pause.h"

#include "audio/sound.h"
#include "core/keyboard.h"
#include "gfx/drawing.h"

namespace qv {

namespace {
// Differs #15: one point below the menus' 14: at 14 points "Return Main" runs past the
// window's right edge in the proportional gothic face.
constexpr int kHintSize = 13;
}  // namespace

void PauseFrame(Game& game) {
  GameGlobals& g = game.g;
  // Both keys are read; when both are taken in one frame the resume, stored last, wins.
  if (LockedPress(game, g.keyJump, kHoldConfirm)) {
    g.mode = ModeTitle;  // the tune stays paused until the next stage start
    PlayMenuSound(game, g.decideSound);
  }
  if (LockedPress(game, g.keyPause, kHoldConfirm)) {
    g.mode = ModePlay;
    if ((g.bgmOn.value() & g.bgmLoaded) != 0) ResumeBgm(game);
    PlayMenuSound(game, g.decideSound);
  }
  // Kept: refreshed after a resume too, so the hold-off of a resume holds only while the pause key stays down.
  RefreshKeyLock(game, g.keyPause);
  RefreshKeyLock(game, g.keyJump);

  DrawView(game);
  DrawActors(game);
  DrawOutlinedText(game, 90, 5, 16, g.palette[kColourOutline], g.palette[kColourText], "Pause");
  DrawBand(game, 140, 200);  // the band over rows 140..199, edge lines on 139 and 200
  DrawOutlinedText(game, 20, 150, kHintSize, g.palette[kColourOutline], g.palette[kColourText], "PauseKey : Resume");
  DrawOutlinedText(game, 20, 170, kHintSize, g.palette[kColourOutline], g.palette[kColourText], "JumpKey  : Return Main");
}

}  // namespace qv
