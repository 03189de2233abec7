/*
 * Software drawing on row-major pixel buffers. Sizing a surface or the map canvas replaces its
 * whole contents, so it must come before any drawing. The copy and fill routines then clip to the
 * destination and write straight into its pixels.
 */
#include "gfx/surface.h"

#include <algorithm>

namespace qv {

void Surface::Resize(int w, int h) {
  width = std::max(0, w);
  height = std::max(0, h);
  // Old pixels are not kept: even a resize to the same size leaves every pixel 0.
  pixels.assign(static_cast<size_t>(width) * height, 0);
}

void Blit(Surface& dest, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op) {
  // Clip to the destination.
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  // The source origin moves with the clipped edge, so the visible part stays aligned: dy = -5 with
  // h = 32 leaves 27 rows, read from sy + 5.
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  w = std::min(w, dest.width - dx);
  h = std::min(h, dest.height - dy);
  if (w <= 0 || h <= 0) return;
  // The part of the row that lies inside the source.
  int inX0 = std::clamp(-sx, 0, w);
  // The lower bound inX0 makes the range empty when the source is missed entirely. With a source
  // 100 wide, sx = 90 and w = 32, columns 10 to 31 read 0.
  int inX1 = std::clamp(src.width - sx, inX0, w);
  for (int row = 0; row < h; ++row) {
    uint32_t* d = &dest.pixels[static_cast<size_t>(dy + row) * dest.width + dx];
    int srow = sy + row;
    bool rowInside = srow >= 0 && srow < src.height;
    const uint32_t* s = rowInside ? &src.pixels[static_cast<size_t>(srow) * src.width] : nullptr;
    for (int x = 0; x < w; ++x) {
      // A 0 from outside the source blackens under Copy and And, but changes nothing under Xor.
      uint32_t v = (rowInside && x >= inX0 && x < inX1) ? s[sx + x] : 0;
      switch (op) {
        case RasterOp::Copy: d[x] = v; break;
        case RasterOp::And: d[x] &= v; break;
        case RasterOp::Xor: d[x] ^= v; break;
      }
    }
  }
}

void FillBox(Surface& s, int x1, int y1, int x2, int y2, Colour c) {
  // Corners may come in either order, and the larger coordinate is left out: x1 = 5, x2 = 2 fills
  // columns 2 to 4.
  int left = std::max(0, std::min(x1, x2)), right = std::min(s.width, std::max(x1, x2));
  int top = std::max(0, std::min(y1, y2)), bottom = std::min(s.height, std::max(y1, y2));
  for (int y = top; y < bottom; ++y)
    std::fill(&s.pixels[static_cast<size_t>(y) * s.width + left], &s.pixels[static_cast<size_t>(y) * s.width + right], c);
}

void FillCircle(Surface& s, int cx, int cy, int radius, Colour edge) {
  // A pixel belongs to the disc when its centre lies within radius + 0.5;
  // it is edge when some 4-neighbour lies outside the disc.
  auto inside = [&](int x, int y) {
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= (radius + 0.5) * (radius + 0.5);
  };
  for (int y = cy - radius - 1; y <= cy + radius + 1; ++y) {
    for (int x = cx - radius - 1; x <= cx + radius + 1; ++x) {
      if (!s.Contains(x, y) || !inside(x, y)) continue;
      // The test uses the circle alone, so a disc cut by the surface's border gets no edge along
      // the cut. Radius 1 gives a 3x3 block with only its centre in fillColour.
      bool isEdge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      s.At(x, y) = isEdge ? edge : s.fillColour;
    }
  }
}

void MapCanvas::SetCells(int rowCount, int colCount) {
  rows = rowCount;
  cols = colCount;
  // DrawView paints kNoTile cells black until DrawMapTile records a tile.
  tiles.assign(static_cast<size_t>(rows) * cols, kNoTile);
}

}  // namespace qv
