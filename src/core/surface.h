// Off-screen pictures of 0x00BBGGRR pixels and the raster copies between them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/game_globals.h"

namespace qv {

enum class RasterOp { Copy, And, Xor };

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row-major, width * height
  Colour fillColour = 0;         // interior of filled circles

  Surface() = default;
  Surface(int w, int h) { Resize(w, h); }
  // New size; the content is dropped and becomes black.
  void Resize(int w, int h);
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Copies a w x h area from (sx, sy) of src to (dx, dy) of dest with a raster
// operation. Parts that fall outside dest are cut off; source pixels outside
// src read as black.
void Blit(Surface& dest, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
          RasterOp op = RasterOp::Copy);

// Covers all of dest with copies of the w x h area at (sx, sy) of src laid
// edge to edge, one of them with its top-left corner at (originX, originY):
// the pixels that copying every such tile with Blit gives, in one pass.
void FillTiled(Surface& dest, const Surface& src, int sx, int sy, int w, int h, int originX, int originY);

// Filled box with corners (x1, y1) and (x2, y2); the second corner's row and
// column are not covered. Clipped to the surface.
void FillBox(Surface& s, int x1, int y1, int x2, int y2, Colour c);
// Filled circle: edge in `edge`, interior in the surface's fill colour.
void FillCircle(Surface& s, int cx, int cy, int radius, Colour edge);

// Differs #9: the map canvas records the tile index drawn at each cell instead of
// its pixels and has the outer size the loader gave it.
struct MapCanvas {
  Integer outerWidth = 0;
  Long outerHeight = 0;   // computed without the 16-bit limit: maps of 1024 rows and more load
  int cols = 0;
  int rows = 0;
  std::vector<int8_t, UnsetOnGrowth<int8_t>> tiles;  // tile index per cell, row-major

  static constexpr int8_t kNoTile = INT8_MIN;
  // Sizes the canvas for rows x cols cells, all undrawn.
  void SetCells(int rowCount, int colCount);
  // The same size, cells unset: for a caller that draws every cell next.
  void SetCellsUnset(int rowCount, int colCount);
};

}  // namespace qv
