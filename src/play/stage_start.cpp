// Putting the stage into its first play state, fresh from the map or from the quick save.
#include "play/stage_start.h"

#include "audio/sound.h"
#include "core/keyboard.h"
#include "data/save_file.h"
#include "play/enemies.h"

namespace qv {

namespace {

constexpr int kWalkerNearX = 64;
constexpr int kWalkerNearY = 32;
constexpr int kBouncerNear = 96;
constexpr const char* kBadSaveText = "セーブデータが不正です。";
constexpr const char* kWarningCaption = "警告";

// The draws are made in double; the stores round halves to even.
double Draw(Game& game) { return static_cast<double>(game.random.Next()); }

void PlaceFresh(GameGlobals& g) {
  g.playerX = g.startX;
  g.playerY = g.startY;
  g.timeLeft = g.timeLimit;
  g.facing = kFacingRight;
  g.airborne = false;
}

}  // namespace

void ResetEnemies(Game& game) {
  GameGlobals& g = game.g;
  for (int i = 0; i <= g.walkerLast; ++i) {
    g.walkerState[i] = kWalkerActive;
    g.walkerX[i] = g.walkerStartX[i];
    g.walkerY[i] = g.walkerStartY[i];
    g.walkerSpeed[i] = static_cast<Single>(1.5 + 1.5 * Draw(game));
    g.walkerFrame[i] = 1;
  }
  for (int i = 0; i <= g.bouncerLast; ++i) {
    g.bouncerAlive[i] = 1;
    g.bouncerX[i] = g.bouncerStartX[i];
    g.bouncerY[i] = g.bouncerStartY[i];
    g.bouncerDX[i] = 2.0 + 3.0 * Draw(game);
    do {
      g.bouncerDY[i] = 2.0 + 2.0 * Draw(game);
    } while (g.bouncerDY[i] == g.bouncerDX[i]);
  }
}

void ClearEnemiesNear(Game& game) {
  GameGlobals& g = game.g;
  const int px = g.playerX, py = g.playerY;
  for (int i = 0; i <= g.walkerLast; ++i) {
    if (Within(g.walkerX[i], px - kWalkerNearX, px + kWalkerNearX) &&
        Within(g.walkerY[i], py - kWalkerNearY, py + kWalkerNearY)) {
      g.walkerState[i] = kWalkerGone;
    }
  }
  for (int i = 0; i <= g.bouncerLast; ++i) {
    if (Within(g.bouncerX[i], px - kBouncerNear, px + kBouncerNear) &&
        Within(g.bouncerY[i], py - kBouncerNear, py + kBouncerNear)) {
      g.bouncerAlive[i] = 0;
    }
  }
}

bool StartStage(Game& game, bool fromSave) {
  GameGlobals& g = game.g;
  try {
    // Kept: the enemies are reset before the restore, also when it fails.
    ResetEnemies(game);
    if (!fromSave) {
      PlaceFresh(g);
    } else {
      // A save that vanished since the menu offered "Load" counts as a failed restore,
      // so the user learns it is gone instead of playing on from a stale position.
      if (!SaveFileExists(game) || !RestoreFromSave(game)) {
        game.platform.dialogs.ShowMessage(kBadSaveText, kWarningCaption, MessageIcon::Warning);
        return false;
      }
      ClearEnemiesNear(game);
    }
    if (g.bgmOn && g.bgmLoaded) RestartBgm(game);
    g.pose = kPoseGround;
    g.walking = 0;
    g.playerVX = 0;
    g.playerVY = 0;
    g.saveShownUntil = g.frameCount;
    FlushKeys(game);
    return true;
  } catch (const RuntimeFailure&) {
    game.platform.dialogs.ShowMessage(kBadSaveText, kWarningCaption, MessageIcon::Warning);
    return false;
  }
}

}  // namespace qv
