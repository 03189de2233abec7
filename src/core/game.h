// The context every routine takes: the shared record, the five surfaces,
// the random generator and the platform.
#pragma once

#include <string>

#include "core/game_globals.h"
#include "core/random.h"
#include "core/rules.h"
#include "core/version.h"
#include "core/surface.h"
#include "platform/platform.h"

namespace qv {

constexpr const char* kProgramName = "Quorvelin";
constexpr const char* kVersion = QV_VERSION;
constexpr const char* kAppTitle = "Quorvelin " QV_VERSION;

struct TurnObserver;

// An item of the configuration file as it was read. While its text stays the same it is written
// back with these bytes, so it survives in whichever encoding, or none, it had.
struct ItemAsRead {
  std::string bytes;
  std::string text;   // what the bytes read as
  bool exact = true;  // every byte read as a character
};

struct Game {
  explicit Game(const Platform& p) : platform(p), picture1(kViewSize, kViewSize), picture4(kTileSize, kTileSize), picture5(16, 16) {}

  Platform platform;  // the parts it runs on
  GameGlobals g;
  Surface picture1;   // back buffer
  MapCanvas picture2; // map canvas
  Surface picture3;   // tileset sheet
  Surface picture4;   // menu background strip
  Surface picture5;   // window icon
  Random random;
  bool develop = false;  // started with "/develop"
  TurnObserver* observer = nullptr;  // told after every completed turn (replay tool, tests)
  ItemAsRead startGameAsRead;        // the configuration's start-game name
};

// Watches the run from outside: called after every turn that presented a frame.
struct TurnObserver {
  virtual ~TurnObserver() = default;
  virtual void AfterTurn(Game& game) = 0;
};

}  // namespace qv
