// The cells of map lines: two characters each, read as a number.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/values.h"

namespace qv {

// The tile code of cell `col`: the number spelt by the characters at 2*col
// and 2*col+1 (blanks ignored, a sign first, reading stops at anything else).
Integer CellCode(std::string_view positions, long long col);

// The tile index the map canvas shows for a tile code.
int TileIndexOf(int code);

// Cells 0 .. count-1 of one line: their codes into `codes` and their tile
// indices into `tiles`. True when some cell holds a start code (1, 4 or 5).
bool ReadCellRow(std::string_view positions, int count, Integer* codes, int8_t* tiles);

}  // namespace qv
