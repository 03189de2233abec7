// One frame of play: pause and save keys, movement, the end tests, the clock and the view.
#include "play/play_frame.h"

#include "audio/sound.h"
#include "core/keyboard.h"
#include "data/save_file.h"
#include "gfx/drawing.h"
#include "play/enemies.h"
#include "play/player.h"

namespace qv {

namespace {

constexpr int kSaveNoticeFrames = 70;
constexpr int kTextSize = 16;

// The four points 10 pixels in from the box's sides and 15 from its top and bottom.
constexpr int kEndPoints[4][2] = {{10, 15}, {10, 16}, {21, 15}, {21, 16}};

void PauseStep(Game& game) {
  GameGlobals& g = game.g;
  // The key is queried first, then the window, in every frame.
  const bool keyDown = KeyDown(game, g.keyPause);
  const bool active = game.platform.input.IsWindowActive();
  if (!keyDown && active) return;
  if (!(g.keyReadyFrame[g.keyPause] < g.frameCount)) return;
  g.keyReadyFrame[g.keyPause] = g.frameCount + kHoldConfirm;
  PauseBgm(game);
  g.mode = ModePause;
}

void QuickSaveStep(Game& game) {
  GameGlobals& g = game.g;
  // Kept: no lock, a held key rewrites the save file in every frame.
  if (!KeyDown(game, g.keySave)) return;
  WriteSaveFile(game);
  g.saveShownUntil = g.frameCount + kSaveNoticeFrames;
}

// Every point is looked up before deciding, so an outside one fails the frame.
bool AnyEndPointIs(Game& game, int code) {
  GameGlobals& g = game.g;
  bool found = false;
  for (const auto& p : kEndPoints) {
    const long long x = g.playerX + p[0], y = g.playerY + p[1];  // wide: no overflow at the far edges
    if (TileAt(game, x, y) == code) found = true;
  }
  return found;
}

void DrawPlayView(Game& game) {
  GameGlobals& g = game.g;
  DrawView(game);
  DrawActors(game);
  DrawOutlinedText(game, 60, 5, kTextSize, g.palette[kColourOutline], g.palette[kColourText], "Time:" + NumberText(g.timeLeft));
  if (g.frameCount < g.saveShownUntil) {
    DrawOutlinedText(game, 160, 200, kTextSize, g.palette[kColourOutline], g.palette[kColourText], "Save...");
  }
}

}  // namespace

// Every step runs in every frame: a mode stored early is overridden by later ones,
// so the strongest end is the last store (hazard, time up, goal, enemy hit, pause).
void PlayFrame(Game& game) {
  GameGlobals& g = game.g;
  PauseStep(game);
  QuickSaveStep(game);

  SteerPlayer(game);
  MovePlayerX(game);
  TryJump(game);
  MovePlayerY(game, false);
  SelectPlayerFrame(game);
  MoveBouncers(game, true);
  MoveWalkers(game, true);

  if (AnyEndPointIs(game, kTileGoal)) g.mode = ModeClearHit;
  if (g.timeLeft <= 0) g.mode = ModeTimeUpHit;
  if (AnyEndPointIs(game, kTileHazard)) g.mode = ModeMissHit;

  if (g.bgmOn && g.bgmLoaded) LoopBgm(game);
  g.timeLeft = g.timeLeft - 1;
  DrawPlayView(game);
}

}  // namespace qv
