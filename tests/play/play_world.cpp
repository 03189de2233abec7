/*
 * Turns a digit string into an installed map with play settings, and advances the player through
 * it one frame at a time. The World constructor fills the globals, then builds the map; a test
 * then places the player and steps whole frames or calls single player functions, all working on
 * the same game globals.
 */
#include "play/play_world.h"

#include <sstream>
#include <vector>

#include "core/keyboard.h"
#include "data/map_cells.h"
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
  // The first row alone sets the width, so there must be at least one row and the others should
  // match its length.
  const int colCount = static_cast<int>(lines[0].size());

  std::vector<std::vector<int8_t>> codes(static_cast<size_t>(rowCount));
  for (int r = 0; r < rowCount; ++r)
    for (char c : lines[static_cast<size_t>(r)]) codes[static_cast<size_t>(r)].push_back(static_cast<int8_t>(c - '0'));
  auto failed = qv::InstallMapRows(game, rowCount, colCount, [&](int row) { return codes[static_cast<size_t>(row)].data(); });
  // Installation reports failure by return value; throwing it ends the test's setup.
  if (failed) throw failed->failure;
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
  // Cleared even in mid-air, so a test that wants a falling player sets it after this call.
  g.airborne = false;
  g.walking = 0;
  g.pose = qv::kPoseGround;
  g.facing = qv::kFacingRight;
}

void StepPlayer(qv::Game& game) {
  qv::SteerPlayer(game);
  qv::MovePlayerX(game);
  // Jumping precedes the vertical move, so a take-off at speed -15 lifts the player from 192 to
  // 177 in the same frame.
  qv::TryJump(game);
  qv::MovePlayerY(game, false);
  qv::SelectPlayerFrame(game);
  game.g.frameCount = game.g.frameCount + 1;
}

}  // namespace playtest
