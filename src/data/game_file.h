// Loading a game file, and asking the user for one.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "core/game.h"

namespace qv {

// What a game may cost, far above any real game: the longest game file read,
// and the most cells its map may have (16 times a 1023 x 1023 map). A game
// past either fails to load with 7 before its map takes any memory.
inline constexpr size_t kMaxGameFileBytes = 64u << 20;
inline constexpr long long kMaxMapCells = 16ll << 20;

// What the load was doing when it failed: it decides the words that tell the
// author what to fix.
enum class LoadStep {
  Path,         // taking the game file's folder from its path
  GameFile,     // opening the game file
  HeaderItem,   // reading header item `item`
  RowCount,     // the number of map rows
  ColumnCount,  // the number of map columns
  ColumnLimit,  // sizing the canvas: too many columns
  MapLines,     // reading the map lines
  StartCells,   // recording the start cells
  Extension,    // reading the extension block
  Tileset,      // loading the tileset picture
  Tune,         // opening the tune
};

struct LoadFailure {
  int number = 0;
  std::string description;
  std::string where;  // shown in brackets after the description
  LoadStep step = LoadStep::GameFile;
  int item = 0;             // the header item (1..12) being read, or the start code that failed
  std::string subject;      // the full path tried, or the item's text as written
  long long count = 0;      // the rows or columns the header gives, or the map row of a start cell
  size_t line = 0, col = 0;  // where the author looks in the game file (1-based; 0: not in it)
  std::string reason;       // why an archive refused the file, said in place of the advice
};

// Where a header item, an extension item or a map cell stands in the game file.
struct FilePlace {
  size_t line = 0, col = 0;  // 1-based; 0 when the load did not read that far
};

// Where a loaded game's parts stand in its file, and the loader's own names,
// so warnings can point at them. An editor keeps it beside the game it edits.
struct MapLayout {
  static constexpr int kHeaderItems = 12;
  std::array<FilePlace, kHeaderItems> header;  // title, note, tileset, time limit, walk period, rows,
                                               // columns, jump, stomp, clear and miss sounds, tune
  size_t firstMapLine = 0;  // the line of map row 0; cell (r, c) is at line + r, column 2c + 1
  FilePlace customFlag, menuStyle, cursorSound, decideSound;  // extension items (line 0: not read)
  std::array<FilePlace, kSkinSlots> skinRects;                 // each rectangle's first item
  bool hasExtension = false;
  int customFlagValue = 0;
  std::string tilesetFile, tuneFile;  // as the header names them
  std::string gameFile;  // the file read, as found: inside an archive, the member's path through it
};

// Where the path of a load came from: the configuration's start game is relative to system/.
enum class LoadOrigin { User, Configuration };

void LoadGameFile(Game& game, const std::string& path, LoadOrigin origin = LoadOrigin::User);  // empty path asks
std::string AskGameFile(Game& game);  // chosen path, or empty on cancel

// Loads `path` as LoadGameFile does, with no message and no dialog: the failure, if any.
// `layout` records where the parts stand, as far as the load read.
std::optional<LoadFailure> LoadGameFileQuietly(Game& game, const std::string& path, MapLayout& layout);

// "NUMBER ： Description (where)", the message a failed load shows.
std::string LoadFailureText(const LoadFailure& f);
// What the author should do about it, in plain words.
std::string LoadFailureAdvice(const LoadFailure& f, LoadOrigin origin = LoadOrigin::User);

}  // namespace qv
