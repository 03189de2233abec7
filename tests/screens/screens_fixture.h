// The menu and result tests' games: a headless game with the start values
// the program gives, a tileset sheet drawn from code, and the three fixture
// game files (text, backdrop and skin menus) beside it in a temp folder.
#pragma once

#include <string>

#include "core/keys.h"
#include "support/test_game.h"

namespace screenstest {

// Virtual-key codes of the default bindings.
using qv::kVkSpace, qv::kVkLeft, qv::kVkUp, qv::kVkRight, qv::kVkDown, qv::kVkQ, qv::kVkR;

// Fixture game files in tests/fixtures, all on the same 11x7 map: the player
// starts at (160,160), a hazard lies four cells to the left, the goal four to the right.
constexpr const char* kTextGame = "screens_text.qvg";
constexpr const char* kBackdropGame = "screens_backdrop.qvg";
constexpr const char* kSkinGame = "screens_skin.qvg";
constexpr const char* kSheetFile = "screens_tiles.bmp";

// The sheet every fixture game names: sprites and masks, tiles 11..14, the two
// backdrops at (0,64) and (224,64), and the skin pictures below them.
qv::Surface MakeFixtureSheet();
// Writes a 24-bit BMP file.
void WriteBmp(const std::string& path, const qv::Surface& picture);
// Copies the fixture game files into `dir` and writes the sheet beside them.
void WriteFixtureGames(const std::string& dir);
// A temp folder holding the fixture games, written once per test program.
const std::string& GamesDir();

// A game on the headless platform as start-up leaves it before the loop
// (start values, built-in background tile), with frameCount 100 so keys
// are ready at once.
struct Screen : qvtest::TestGame {
  explicit Screen(qv::HeadlessScript script = {});
  void Load(const std::string& gameFile);  // LoadGameFile of a fixture game in GamesDir()
  std::string SavePath();
  void MakeSaveFile();              // any file at the save path: Load is offered
};

}  // namespace screenstest
