// The map tools' shapes: which cells a flood, a line, a rectangle, a stamp or
// a replacement touches, as lists of cell edits the model applies in one step.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "authoring/editor_file.h"

namespace qv {

struct CellRect {
  int row0 = 0, col0 = 0, row1 = 0, col1 = 0;  // inclusive corners, row0 <= row1, col0 <= col1
  static CellRect Spanning(int r0, int c0, int r1, int c1);
  int rows() const { return row1 - row0 + 1; }
  int cols() const { return col1 - col0 + 1; }
  bool Contains(int r, int c) const { return r >= row0 && r <= row1 && c >= col0 && c <= col1; }
};

// A set of cells: a rectangle, or the marked cells within it.
struct Selection {
  CellRect box;
  std::vector<uint8_t> mask;  // box.rows() x box.cols(), row-major; empty: every cell of the box
  bool Has(int r, int c) const {
    if (!box.Contains(r, c)) return false;
    return mask.empty() || mask[static_cast<size_t>(r - box.row0) * box.cols() + (c - box.col0)] != 0;
  }
};

// A copied block; cells outside `used` (when given) are left alone when it is painted.
struct Clip {
  int rows = 0, cols = 0;
  std::vector<int8_t> codes;  // row-major
  std::vector<uint8_t> used;  // empty: every cell
  bool Uses(int r, int c) const { return used.empty() || used[static_cast<size_t>(r) * cols + c] != 0; }
};

struct CellEdit {
  int row, col;
  int8_t code;
};

// The cells connected to (row, col) by their sides that hold its code, set to
// `code`; within `limit` when given. Iterative: any map size is safe.
std::vector<CellEdit> FloodCells(const GameDocument& doc, int row, int col, int code, const Selection* limit);
// The cells of a straight line between two cells, both included.
std::vector<CellEdit> LineCells(int r0, int c0, int r1, int c1, int code);
// A rectangle's edge, or all its cells.
std::vector<CellEdit> RectCells(const CellRect& rect, int code, bool filled);
// The block painted with its top-left cell at (row, col); cells off the map are dropped.
std::vector<CellEdit> StampCells(const GameDocument& doc, const Clip& clip, int row, int col);
// Every cell holding `from` (within `limit` when given) set to `to`.
std::vector<CellEdit> ReplaceCells(const GameDocument& doc, int from, int to, const Selection* limit);
// The selection's cells moved by (dRow, dCol): the cells left behind become empty.
std::vector<CellEdit> MoveCells(const GameDocument& doc, const Selection& sel, int dRow, int dCol);

Clip CopyCells(const GameDocument& doc, const Selection& sel);
Clip Flipped(const Clip& clip, bool horizontally);
// Every cell holding `code`, as a selection (nullopt when there is none).
std::optional<Selection> CellsOfCode(const GameDocument& doc, int code);

}  // namespace qv
