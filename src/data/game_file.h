// Loading a game file, and asking the user for one. What a failed load tells
// the author is in load_advice.h.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "core/game.h"
#include "data/header_items.h"
#include "data/item_text.h"
#include "data/load_advice.h"

namespace qv {

// What a game may cost, far above any real game: the longest game file read,
// and the most cells its map may have (16 times a 1023 x 1023 map). A game
// past either fails to load with 7 before its map takes any memory.
inline constexpr size_t kMaxGameFileBytes = 64u << 20;
inline constexpr long long kMaxMapCells = 16ll << 20;

// Where a loaded game's parts stand in its file, and the loader's own names,
// so warnings can point at them. An editor keeps it beside the game it edits.
struct MapLayout {
  std::array<FilePlace, kHeaderItems> header;  // by HeaderItem; line 0 where the load did not read that far
  size_t firstMapLine = 0;  // the line of map row 0; cell (r, c) is at line + r, column 2c + 1
  FilePlace customFlag, menuStyle, cursorSound, decideSound;  // extension items (line 0: not read)
  std::array<FilePlace, kSkinSlots> skinRects;                 // each rectangle's first item
  bool hasExtension = false;
  int customFlagValue = 0;
  std::string tilesetFile, tuneFile;  // as the header names them
  std::string gameFile;  // the file read, as found: inside an archive, the member's path through it
};

void LoadGameFile(Game& game, const std::string& path, LoadOrigin origin = LoadOrigin::User);  // empty path asks
std::string AskGameFile(Game& game);  // chosen path, or empty on cancel

// Loads `path` as LoadGameFile does, with no message and no dialog: the failure, if any.
// `layout` records where the parts stand, as far as the load read.
std::optional<LoadFailure> LoadGameFileQuietly(Game& game, const std::string& path, MapLayout& layout);

}  // namespace qv
