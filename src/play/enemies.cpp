// One frame of the bouncers and the walkers, with their contact with the player.
#include "play/enemies.h"

#include "audio/sound.h"
#include "play/player.h"

namespace qv {

namespace {

constexpr int kEdge = 31;
constexpr int kInnerMargin = 32;     // below this an enemy turns back
constexpr int kBouncerFarMargin = 64;  // subtracted from the canvas's outer size
constexpr int kWalkerFarMargin = 66;
constexpr int kBouncerHit = 20;
constexpr int kStompReachX = 22;
constexpr int kStompAbove = 28;
constexpr int kStompBelow = 31;
constexpr int kWalkerHitX = 26;
constexpr int kWalkerHitY = 18;

bool IsWall(Game& game, long long x, long long y) { return TileAt(game, x, y) == kTileWall; }

void MoveBouncer(Game& game, int i, bool withPlayer) {
  GameGlobals& g = game.g;
  const double w = game.picture2.outerWidth, h = game.picture2.outerHeight;

  if (g.bouncerX[i] > w - kBouncerFarMargin || g.bouncerX[i] < kInnerMargin) g.bouncerDX[i] = -g.bouncerDX[i];
  if (g.bouncerY[i] > h - kBouncerFarMargin || g.bouncerY[i] < kInnerMargin) g.bouncerDY[i] = -g.bouncerDY[i];

  g.bouncerX[i] = g.bouncerX[i] + g.bouncerDX[i];
  int x = g.bouncerX[i], y = g.bouncerY[i];
  {
    const bool a = IsWall(game, x, y), b = IsWall(game, x, y + kEdge);
    if (a || b) {
      g.bouncerDX[i] = -g.bouncerDX[i];
      g.bouncerX[i] = x - Mod(x, kTileSize) + kTileSize;
    }
  }
  x = g.bouncerX[i];
  {
    const bool a = IsWall(game, x + kEdge, y), b = IsWall(game, x + kEdge, y + kEdge);
    if (a || b) {
      g.bouncerDX[i] = -g.bouncerDX[i];
      g.bouncerX[i] = x - Mod(x, kTileSize);
    }
  }

  x = g.bouncerX[i];
  g.bouncerY[i] = y + g.bouncerDY[i];
  y = g.bouncerY[i];
  {
    const bool a = IsWall(game, x, y), b = IsWall(game, x + kEdge, y);
    if (a || b) {
      g.bouncerDY[i] = -g.bouncerDY[i];
      g.bouncerY[i] = y - Mod(y, kTileSize) + kTileSize;
    }
  }
  y = g.bouncerY[i];
  {
    const bool a = IsWall(game, x, y + kEdge), b = IsWall(game, x + kEdge, y + kEdge);
    if (a || b) {
      g.bouncerDY[i] = -g.bouncerDY[i];
      g.bouncerY[i] = y - Mod(y, kTileSize);
    }
  }

  if (!withPlayer) return;
  x = g.bouncerX[i];
  y = g.bouncerY[i];
  const int px = g.playerX, py = g.playerY;
  if (Within(x, px - kBouncerHit, px + kBouncerHit) && Within(y, py - kBouncerHit, py + kBouncerHit) &&
      g.bouncerAlive[i] == 1) {
    g.mode = ModeMissHit;
  }
}

void FlipWalker(GameGlobals& g, int i) {
  g.walkerSpeed[i] = -g.walkerSpeed[i];
  g.walkerFrame[i] = g.walkerFrame[i] == 0 ? 1 : 0;
}

// Turns when the box enters a wall on either side or a bottom corner overhangs an empty cell.
bool WalkerMustTurn(Game& game, int x, int y) {
  // Differs #13: wide lookup points: a walker in row 1023 looks below 32767 without overflow.
  const long long right = x + kEdge, below = y + kEdge, under = y + 2 * kEdge;
  const bool wallRight = IsWall(game, right, y);
  const bool wallLeft = IsWall(game, x, below);
  const bool gapLeft = TileAt(game, x, under) == kTileEmpty;
  const bool gapRight = TileAt(game, right, under) == kTileEmpty;
  return wallRight || wallLeft || gapLeft || gapRight;
}

void Stomp(Game& game, int i) {
  GameGlobals& g = game.g;
  g.playerVY = -g.stompBounce;
  g.airborne = true;
  g.walking = 0;
  g.pose = kPoseAir;
  g.walkerState[i] = kWalkerStomped;
  PlaySoundFile(game, g.gameFolder + g.stompSound);
}

void MoveWalker(Game& game, int i, bool withPlayer) {
  GameGlobals& g = game.g;
  const double w = game.picture2.outerWidth;

  if (g.walkerX[i] > w - kWalkerFarMargin || g.walkerX[i] < kInnerMargin) g.walkerSpeed[i] = -g.walkerSpeed[i];

  // Integer plus Single is Single arithmetic; the store rounds halves to even.
  g.walkerX[i] = static_cast<Single>(g.walkerX[i]) + g.walkerSpeed[i];
  const int x = g.walkerX[i], y = g.walkerY[i];
  // Kept: next to the outer wall the margin and the wall both turn it, back into the wall.
  if (WalkerMustTurn(game, x, y)) FlipWalker(g, i);

  if (!withPlayer) return;
  const int px = g.playerX, py = g.playerY;
  if (Within(x, px - kStompReachX, px + kStompReachX) && Within(y, py - kStompAbove, py + kStompBelow)) {
    Stomp(game, i);
  }
  const long long aheadX = px + g.playerVX;
  if (Within(x, aheadX - kWalkerHitX, aheadX + kWalkerHitX) && Within(y, py - kWalkerHitY, py + kWalkerHitY) &&
      g.walkerState[i] == kWalkerActive) {
    g.mode = ModeMissHit;
  }
}

}  // namespace

void MoveBouncers(Game& game, bool withPlayer) {
  for (int i = 0; i <= game.g.bouncerLast; ++i) MoveBouncer(game, i, withPlayer);
}

void MoveWalkers(Game& game, bool withPlayer) {
  for (int i = 0; i <= game.g.walkerLast; ++i) {
    if (game.g.walkerState[i] == kWalkerActive) MoveWalker(game, i, withPlayer);
  }
}

}  // namespace qv
