/*
 * Turns a map tool's shape into a list of cell edits; the document is read here and never changed.
 * FloodCells, ReplaceCells and StampCells look at the document and leave out cells off the map,
 * while LineCells and RectCells work from coordinates alone. CopyCells makes a Clip of a
 * Selection, Flipped mirrors a Clip, and StampCells turns a Clip back into edits; MoveCells chains
 * the copy and the stamp.
 */
#include "authoring/editor_tools.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

CellRect CellRect::Spanning(int r0, int c0, int r1, int c1) {
  return CellRect{std::min(r0, r1), std::min(c0, c1), std::max(r0, r1), std::max(c0, c1)};
}

std::vector<CellEdit> FloodCells(const GameDocument& doc, int row, int col, int code, const Selection* limit) {
  std::vector<CellEdit> edits;
  const int rows = doc.rows(), cols = doc.cols();
  auto inside = [&](int r, int c) { return r >= 0 && c >= 0 && r < rows && c < cols && (!limit || limit->Has(r, c)); };
  // A start off the map or outside `limit` gives no edits, and neither does a start that already
  // holds `code`.
  if (!inside(row, col)) return edits;
  const int8_t from = doc.Cell(row, col);
  if (from == code) return edits;
  // Scanlines: each run of matching cells is taken whole, and the rows above
  // and below are searched for new runs; the stack holds seeds, not frames.
  std::vector<uint8_t> seen(static_cast<size_t>(rows) * cols, 0);
  // `seen` is needed because the document keeps its old codes during the fill, so a taken cell
  // would still match `from`.
  auto fresh = [&](int r, int c) {
    return inside(r, c) && !seen[static_cast<size_t>(r) * cols + c] && doc.Cell(r, c) == from;
  };
  std::vector<std::pair<int, int>> seeds = {{row, col}};
  while (!seeds.empty()) {
    auto [r, c] = seeds.back();
    seeds.pop_back();
    // The same run can be seeded from two neighbours before it is taken, so a seed is tested again
    // here.
    if (!fresh(r, c)) continue;
    int left = c, right = c;
    while (fresh(r, left - 1)) --left;
    while (fresh(r, right + 1)) ++right;
    for (int x = left; x <= right; ++x) {
      seen[static_cast<size_t>(r) * cols + x] = 1;
      edits.push_back({r, x, static_cast<int8_t>(code)});
    }
    // One seed at the left end of each run is enough, since the run is widened when popped. With
    // left 2, right 6 and a blocked cell at column 4 of the next row, the seeds are columns 2 and
    // 5.
    for (int nr : {r - 1, r + 1})
      for (int x = left; x <= right; ++x)
        if (fresh(nr, x) && (x == left || !fresh(nr, x - 1))) seeds.push_back({nr, x});
  }
  return edits;
}

std::vector<CellEdit> LineCells(int r0, int c0, int r1, int c1, int code) {
  std::vector<CellEdit> edits;
  // Bresenham's line with one error term for all directions; `dr` is kept negative. From (0,0) to
  // (1,3), dc is 3, dr is -1 and err starts at 2, which gives (0,0), (0,1), (1,2), (1,3).
  const int dc = std::abs(c1 - c0), dr = -std::abs(r1 - r0);
  const int sc = c0 < c1 ? 1 : -1, sr = r0 < r1 ? 1 : -1;
  int err = dc + dr;
  for (int r = r0, c = c0;;) {
    edits.push_back({r, c, static_cast<int8_t>(code)});
    if (r == r1 && c == c1) break;
    const int e2 = 2 * err;
    if (e2 >= dr) err += dr, c += sc;
    if (e2 <= dc) err += dc, r += sr;
  }
  return edits;
}

std::vector<CellEdit> RectCells(const CellRect& rect, int code, bool filled) {
  std::vector<CellEdit> edits;
  for (int r = rect.row0; r <= rect.row1; ++r)
    for (int c = rect.col0; c <= rect.col1; ++c)
      if (filled || r == rect.row0 || r == rect.row1 || c == rect.col0 || c == rect.col1)
        edits.push_back({r, c, static_cast<int8_t>(code)});
  return edits;
}

std::vector<CellEdit> StampCells(const GameDocument& doc, const Clip& clip, int row, int col) {
  std::vector<CellEdit> edits;
  for (int r = 0; r < clip.rows; ++r)
    for (int c = 0; c < clip.cols; ++c) {
      const int mr = row + r, mc = col + c;
      if (!clip.Uses(r, c) || mr < 0 || mc < 0 || mr >= doc.rows() || mc >= doc.cols()) continue;
      edits.push_back({mr, mc, clip.codes[static_cast<size_t>(r) * clip.cols + c]});
    }
  return edits;
}

std::vector<CellEdit> ReplaceCells(const GameDocument& doc, int from, int to, const Selection* limit) {
  std::vector<CellEdit> edits;
  if (from == to) return edits;
  for (int r = 0; r < doc.rows(); ++r) {
    const int8_t* cells = doc.RowCells(r);
    for (int c = 0; c < doc.cols(); ++c)
      if (cells[c] == from && (!limit || limit->Has(r, c))) edits.push_back({r, c, static_cast<int8_t>(to)});
  }
  return edits;
}

std::vector<CellEdit> MoveCells(const GameDocument& doc, const Selection& sel, int dRow, int dCol) {
  const Clip clip = CopyCells(doc, sel);
  std::vector<CellEdit> edits;
  // Emptied first, so a start moved within its own old cells is counted once.
  for (int r = sel.box.row0; r <= sel.box.row1; ++r)
    for (int c = sel.box.col0; c <= sel.box.col1; ++c)
      if (sel.Has(r, c) && r < doc.rows() && c < doc.cols()) edits.push_back({r, c, static_cast<int8_t>(kTileEmpty)});
  // A cell both left and landed on is listed twice with its new code last, so the edits must be
  // applied in list order.
  std::vector<CellEdit> placed = StampCells(doc, clip, sel.box.row0 + dRow, sel.box.col0 + dCol);
  edits.insert(edits.end(), placed.begin(), placed.end());
  return edits;
}

Clip CopyCells(const GameDocument& doc, const Selection& sel) {
  Clip clip;
  clip.rows = sel.box.rows();
  clip.cols = sel.box.cols();
  clip.codes.reserve(static_cast<size_t>(clip.rows) * clip.cols);
  for (int r = sel.box.row0; r <= sel.box.row1; ++r)
    for (int c = sel.box.col0; c <= sel.box.col1; ++c)
      clip.codes.push_back(r < doc.rows() && c < doc.cols() ? doc.Cell(r, c) : int8_t(0));
  // The mask is row-major over the same box as `codes`, so it carries over unchanged.
  clip.used = sel.mask;
  return clip;
}

Clip Flipped(const Clip& clip, bool horizontally) {
  Clip out = clip;
  for (int r = 0; r < clip.rows; ++r)
    for (int c = 0; c < clip.cols; ++c) {
      // Each target cell reads its mirror cell from the untouched source: in a clip 3 columns
      // wide, column 0 takes column 2.
      const int fr = horizontally ? r : clip.rows - 1 - r, fc = horizontally ? clip.cols - 1 - c : c;
      const size_t to = static_cast<size_t>(r) * clip.cols + c, from = static_cast<size_t>(fr) * clip.cols + fc;
      out.codes[to] = clip.codes[from];
      if (!clip.used.empty()) out.used[to] = clip.used[from];
    }
  return out;
}

std::optional<Selection> CellsOfCode(const GameDocument& doc, int code) {
  // Starts inside out, so the first match sets all four sides and row1 stays -1 when nothing
  // matches.
  CellRect box{doc.rows(), doc.cols(), -1, -1};
  for (int r = 0; r < doc.rows(); ++r) {
    const int8_t* cells = doc.RowCells(r);
    for (int c = 0; c < doc.cols(); ++c)
      if (cells[c] == code) {
        box.row0 = std::min(box.row0, r), box.row1 = std::max(box.row1, r);
        box.col0 = std::min(box.col0, c), box.col1 = std::max(box.col1, c);
      }
  }
  if (box.row1 < 0) return std::nullopt;
  Selection sel{box, std::vector<uint8_t>(static_cast<size_t>(box.rows()) * box.cols(), 0)};
  for (int r = box.row0; r <= box.row1; ++r)
    for (int c = box.col0; c <= box.col1; ++c)
      if (doc.Cell(r, c) == code) sel.mask[static_cast<size_t>(r - box.row0) * box.cols() + (c - box.col0)] = 1;
  return sel;
}

}  // namespace qv
