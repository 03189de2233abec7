// The cells of map lines: two characters each, read as a number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/game.h"
#include "core/values.h"

namespace qv {

// The tile code of cell `col`: the number spelt by the characters at 2*col
// and 2*col+1 (blanks ignored, a sign first, reading stops at anything else).
Integer CellCode(std::string_view positions, long long col);

// The tile index the map canvas shows for a tile code.
int TileIndexOf(int code);

// One character per cell position: a UTF-8 line's non-ASCII characters stand
// as a byte that cannot be part of a number, so positions count characters.
std::string NarrowToPositions(std::string_view utf8Line);

// Cells 0 .. count-1 of one line: their codes into `codes` and their tile
// indices into `tiles`. True when some cell holds a start code (1, 4 or 5).
bool ReadCellRow(std::string_view positions, int count, Integer* codes, int8_t* tiles, int from = 0);

// The leading cells of `text` while they come in whole runs of cells of two
// digits or of a blank and a digit, up to `count`: read as ReadCellRow reads them. Returns how many
// were read; the characters they took hold no line end. Sets `start` when
// one of them holds a start code.
int ReadDigitCellsAhead(std::string_view text, int count, Integer* codes, int8_t* tiles, bool& start);

// --- putting a map into a game ---

// One map row's cells: writes the row's codes and canvas tile indices and
// tells whether a start code is among them, as ReadCellRow does.
using MapRowSource = std::function<bool(long long row, Integer* codes, int8_t* tiles)>;

// The first start cell that did not fit the record.
struct StartCellFailure {
  RuntimeFailure failure;
  int code = 0;
  long long row = 0;
  int col = 0;
};

// Sizes the tile map and the map canvas's cells for `rows` x `cols`, their
// cells unset, unless they have that size already.
void SizeMap(GameGlobals& g, MapCanvas& canvas, long long rows, int cols);

// Installs a map into the record and the canvas: SizeMap, rows 0..filled-1
// from `source`, the rows after them empty, and the actors' starts recorded in
// row order. The first start that does not fit ends the recording and is
// returned; every cell is installed all the same. The last row and column
// and the canvas's outer size are the caller's (InstallMapRows sets them).
std::optional<StartCellFailure> InstallMap(GameGlobals& g, MapCanvas& canvas, long long rows, int cols, long long filled,
                                           const MapRowSource& source);

// An edited map, a row of codes each, as a loaded game holds it: InstallMap,
// then the last row and column and the canvas's outer size.
std::optional<StartCellFailure> InstallMapRows(Game& game, int rows, int cols,
                                               const std::function<const int8_t*(int row)>& rowCodes);

}  // namespace qv
