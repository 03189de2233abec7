/*
 * Builds the small worlds the play tests run in, straight from strings instead of a game file. The
 * World constructor fills in the defaults first and then the map, which leaves tiles, bounds and
 * enemy starts ready but the player not yet positioned. A test then calls Place or StartStage, and
 * advances the frames itself.
 */
#include "play/play_world.h"

#include <sstream>
#include <vector>

#include "core/keyboard.h"
#include "data/map_starts.h"
#include "play/player.h"

namespace playtest {

void SetPlayDefaults(qv::GameGlobals& g) {
  g.mode = static_cast<int>(qv::ModePlay);
  for (auto& entry : g.keyReadyFrame) entry = qv::kKeyLockStart;
  g.frameCount = 100;
  g.soundOn = true;
  g.bgmOn = true;
  qv::SetBindings(g, qv::KeyBindings{});
  qv::SetDefaultPalette(g);
  g.maxRunSpeed = qv::kDefaultMaxRunSpeed;
  g.maxFallSpeed = qv::kDefaultMaxFallSpeed;
  g.jumpSpeed = qv::kDefaultJumpSpeed;
  g.stompBounce = qv::kDefaultStompBounce;
  g.walkPeriod = 4;
  g.timeLimit = 1000;
  g.gameTitle = "PlayTest";
  g.gameFolder = "/games/play/";
  g.jumpSound = "jump.wav";
  g.stompSound = "stomp.wav";
  g.gameLoaded = 1;
}

void BuildMap(qv::Game& game, const std::string& rows) {
  std::vector<std::string> lines;
  std::stringstream in(rows);
  for (std::string line; std::getline(in, line, '/');) lines.push_back(line);
  const int rowCount = static_cast<int>(lines.size());
  // The first row sets the width for the whole map, so there must be at least one row and the
  // others must be as long.
  const int colCount = static_cast<int>(lines[0].size());

  qv::GameGlobals& g = game.g;
  g.tileMap.Redim(rowCount, colCount);
  g.mapLastRow = qv::Variant::OfInteger(rowCount - 1);
  g.mapLastCol = colCount - 1;
  game.picture2.outerWidth = colCount * qv::kTileSize + 4;
  game.picture2.outerHeight = rowCount * qv::kTileSize + 4;
  game.picture2.SetCells(rowCount, colCount);
  // Has to come before the loop, which records the new starts one by one; clearing later would
  // lose them.
  qv::ClearStarts(g);
  for (int r = 0; r < rowCount; ++r) {
    for (int c = 0; c < colCount; ++c) {
      const int code = lines[r][c] - '0';
      g.tileMap(r, c) = code;
      qv::RecordStart(g, code, r, c);
    }
  }
}

World::World(const std::string& rows, qv::HeadlessScript script) : qvtest::TestGame(std::move(script)) {
  SetPlayDefaults(game->g);
  BuildMap(*game, rows);
}

void World::Place(int x, int y) {
  qv::GameGlobals& g = game->g;
  g.playerX = x;
  g.playerY = y;
  g.playerVX = 0;
  g.playerVY = 0;
  g.airborne = false;
  g.walking = 0;
  g.pose = qv::kPoseGround;
  g.facing = qv::kFacingRight;
}

// The jump is tried before the vertical move, so a take-off lifts the player in the same frame.
// The counter moves last, so the walking phase is chosen from the current frame's number.
void StepPlayer(qv::Game& game) {
  qv::SteerPlayer(game);
  qv::MovePlayerX(game);
  qv::TryJump(game);
  qv::MovePlayerY(game, false);
  qv::SelectPlayerFrame(game);
  game.g.frameCount = game.g.frameCount + 1;
}

}  // namespace playtest
