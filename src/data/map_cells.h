// The cells of map lines: two characters each, read as a number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace qv
