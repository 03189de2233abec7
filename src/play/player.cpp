// The player's run, jump and fall against the tile map, and the sprite it shows.
#include "play/player.h"

#include "audio/sound.h"
#include "core/keyboard.h"

namespace qv {

namespace {

constexpr int kEdge = 31;       // offset of the box's far column or row
constexpr int kHeadRoom = 16;   // how far above its top a jump looks for a wall
constexpr int kDyingLineRise = 96;

int Sign(int v) { return (v > 0) - (v < 0); }

// Both points are looked up before deciding: an outside point fails the frame
// even when the other one is already a wall. Differs #13: the points are wide, so a box in
// row 1023 or below does not overflow where its position itself does not.
bool EitherIsWall(Game& game, long long x1, long long y1, long long x2, long long y2) {
  const bool first = TileAt(game, x1, y1) == kTileWall;
  const bool second = TileAt(game, x2, y2) == kTileWall;
  return first || second;
}

void LandOnFloor(GameGlobals& g, int y) {
  g.playerY = IntDiv(y, kTileSize) * kTileSize;
  g.playerVY = 0;
  g.airborne = false;
  g.pose = kPoseGround;
}

void CeilingTest(Game& game) {
  GameGlobals& g = game.g;
  const int x = g.playerX, y = g.playerY;
  if (!EitherIsWall(game, x, y, x + kEdge, y)) return;
  g.playerY = IntDiv(y, kTileSize) * kTileSize + kTileSize;
  g.playerVY = 0;
  g.airborne = false;
  g.pose = kPoseAir;
}

}  // namespace

Integer TileAt(Game& game, long long x, long long y) {
  // Kept: a point outside the map fails the frame, so a map without wall borders stands still.
  return game.g.tileMap(IntDiv(y, kTileSize), IntDiv(x, kTileSize));
}

void SteerPlayer(Game& game) {
  GameGlobals& g = game.g;
  if (KeyDown(game, g.keyLeft)) {
    g.playerVX = g.playerVX - 1;
    g.facing = kFacingLeft;
    if (!g.airborne) g.walking = -1;
    if (g.playerVX < Integer(-g.maxRunSpeed)) g.playerVX = -g.maxRunSpeed;
    return;
  }
  // The right key is queried only while the left one is up.
  if (KeyDown(game, g.keyRight)) {
    g.playerVX = g.playerVX + 1;
    g.facing = kFacingRight;
    if (!g.airborne) g.walking = -1;
    if (g.playerVX > g.maxRunSpeed) g.playerVX = g.maxRunSpeed;
    return;
  }
  g.playerVX = g.playerVX - Sign(g.playerVX);
  g.walking = 0;
}

void MovePlayerX(Game& game) {
  GameGlobals& g = game.g;
  g.playerX = g.playerX + g.playerVX;

  int x = g.playerX, y = g.playerY;
  if (EitherIsWall(game, x, y, x, y + kEdge)) {
    g.playerX = IntDiv(x, kTileSize) * kTileSize + kTileSize;
    g.playerVX = 0;
  }

  x = g.playerX;
  if (EitherIsWall(game, x + kEdge, y, x + kEdge, y + kEdge)) {
    g.playerX = IntDiv(x, kTileSize) * kTileSize;
    g.playerVX = 0;
  }
}

void TryJump(Game& game) {
  GameGlobals& g = game.g;
  // The key is queried in every frame, airborne or not.
  const bool jumpDown = KeyDown(game, g.keyJump);
  if (!jumpDown || g.airborne) return;
  const int x = g.playerX;
  const long long above = g.playerY - kHeadRoom;
  if (EitherIsWall(game, x, above, x + kEdge, above)) return;
  g.playerVY = -g.jumpSpeed;
  g.walking = 0;
  g.pose = kPoseAir;
  PlaySoundFile(game, g.gameFolder + g.jumpSound);
}

void MovePlayerY(Game& game, bool dying) {
  GameGlobals& g = game.g;
  if (g.playerVY >= 2) {
    g.walking = 0;
    g.pose = kPoseAir;
  }
  g.playerY = g.playerY + g.playerVY;
  if (g.playerVY < g.maxFallSpeed) g.playerVY = g.playerVY + 1;

  CeilingTest(game);

  const int x = g.playerX, y = g.playerY;
  // Kept: standing cycle, the floor is looked for inside the box, so airborne every second frame.
  const bool floor = EitherIsWall(game, x, y + kEdge, x + kEdge, y + kEdge);
  if (!dying) {
    if (floor) {
      LandOnFloor(g, y);
    } else {
      g.airborne = true;
    }
    return;
  }
  // A defeated player stops at a line three rows above the map's last row,
  // even in mid-air.
  const double dyingLine = kTileSize * g.mapLastRow.number - kDyingLineRise;
  if (floor || y > dyingLine) {
    LandOnFloor(g, y);
    g.playerVX = g.playerVX - Sign(g.playerVX);
  }
}

void SelectPlayerFrame(Game& game) {
  GameGlobals& g = game.g;
  g.playerFrame = g.pose + g.facing;
  if (!g.walking) return;
  const Integer cycle = 2 * g.walkPeriod;
  g.playerFrame = g.playerFrame + IntDiv(Mod(g.frameCount, cycle), g.walkPeriod);
}

}  // namespace qv
