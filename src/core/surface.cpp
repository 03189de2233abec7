#include "core/surface.h"

#include <algorithm>
#include <cstring>

#include "core/rules.h"

namespace qv {

void Surface::Resize(int w, int h) {
  width = std::max(0, w);
  height = std::max(0, h);
  pixels.assign(static_cast<size_t>(width) * height, 0);
}

namespace {

// One destination row span of `n` pixels from `s`; `s` is null where the
// source lies outside its surface and reads as black.
template <RasterOp op>
inline void ApplyRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
  if constexpr (op == RasterOp::Copy) {
    // Tile rows are the common case: a fixed-size copy is a few vector moves,
    // where a general one costs more to start than 128 bytes take.
    if (s && n == kTileSize) std::memcpy(d, s, kTileSize * sizeof(uint32_t));
    else if (s) std::memcpy(d, s, static_cast<size_t>(n) * sizeof(uint32_t));
    else std::fill(d, d + n, 0u);
  } else if constexpr (op == RasterOp::And) {
    if (s) for (int x = 0; x < n; ++x) d[x] &= s[x];
    else std::fill(d, d + n, 0u);
  } else {
    if (s) for (int x = 0; x < n; ++x) d[x] ^= s[x];
    // black leaves the destination as it is
  }
}

// Each row in three spans: left of the source, inside it, right of it.
template <RasterOp op>
void BlitRows(Surface& dest, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, int inX0, int inX1) {
  uint32_t* const destPixels = dest.pixels.data();
  const uint32_t* const srcPixels = src.pixels.data();
  const int destWidth = dest.width, srcWidth = src.width, srcHeight = src.height;
  for (int row = 0; row < h; ++row) {
    uint32_t* d = destPixels + static_cast<size_t>(dy + row) * destWidth + dx;
    int srow = sy + row;
    if (srow < 0 || srow >= srcHeight) {
      ApplyRow<op>(d, nullptr, w);
      continue;
    }
    const uint32_t* s = srcPixels + static_cast<size_t>(srow) * srcWidth;
    if (inX0 > 0) ApplyRow<op>(d, nullptr, inX0);
    if (inX1 > inX0) ApplyRow<op>(d + inX0, s + sx + inX0, inX1 - inX0);
    if (w > inX1) ApplyRow<op>(d + inX1, nullptr, w - inX1);
  }
}

// Pixel by pixel in reading order, for a copy within one surface.
void BlitWithin(Surface& dest, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op,
                int inX0, int inX1) {
  for (int row = 0; row < h; ++row) {
    uint32_t* d = &dest.pixels[static_cast<size_t>(dy + row) * dest.width + dx];
    int srow = sy + row;
    bool rowInside = srow >= 0 && srow < src.height;
    const uint32_t* s = rowInside ? &src.pixels[static_cast<size_t>(srow) * src.width] : nullptr;
    for (int x = 0; x < w; ++x) {
      uint32_t v = (rowInside && x >= inX0 && x < inX1) ? s[sx + x] : 0;
      switch (op) {
        case RasterOp::Copy: d[x] = v; break;
        case RasterOp::And: d[x] &= v; break;
        case RasterOp::Xor: d[x] ^= v; break;
      }
    }
  }
}

}  // namespace

void Blit(Surface& dest, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, RasterOp op) {
  // Clip to the destination.
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  w = std::min(w, dest.width - dx);
  h = std::min(h, dest.height - dy);
  if (w <= 0 || h <= 0) return;
  // The part of the row that lies inside the source.
  int inX0 = std::clamp(-sx, 0, w);
  int inX1 = std::clamp(src.width - sx, inX0, w);
  if (&dest == &src) return BlitWithin(dest, dx, dy, w, h, src, sx, sy, op, inX0, inX1);
  switch (op) {
    case RasterOp::Copy: return BlitRows<RasterOp::Copy>(dest, dx, dy, w, h, src, sx, sy, inX0, inX1);
    case RasterOp::And: return BlitRows<RasterOp::And>(dest, dx, dy, w, h, src, sx, sy, inX0, inX1);
    case RasterOp::Xor: return BlitRows<RasterOp::Xor>(dest, dx, dy, w, h, src, sx, sy, inX0, inX1);
  }
}

void FillTiled(Surface& dest, const Surface& src, int sx, int sy, int w, int h, int originX, int originY) {
  if (w <= 0 || h <= 0 || dest.width <= 0 || dest.height <= 0) return;
  auto floorMod = [](long long a, long long b) { return static_cast<int>(((a % b) + b) % b); };
  // The tile's columns that lie inside the source; the rest read as black.
  const int in0 = std::clamp(-sx, 0, w), in1 = std::clamp(src.width - sx, in0, w);
  const bool wholeRow = in0 == 0 && in1 == w;
  const int firstColumn = floorMod(-static_cast<long long>(originX), w);  // tile column at x 0
  uint32_t* const destPixels = dest.pixels.data();
  for (int y = 0; y < dest.height; ++y) {
    uint32_t* d = destPixels + static_cast<size_t>(y) * dest.width;
    const int srow = sy + floorMod(static_cast<long long>(y) - originY, h);
    const uint32_t* s = srow >= 0 && srow < src.height ? &src.pixels[static_cast<size_t>(srow) * src.width] : nullptr;
    for (int x = 0, tx = firstColumn; x < dest.width; tx = 0) {
      const int n = std::min(w - tx, dest.width - x);
      if (s && wholeRow) {
        ApplyRow<RasterOp::Copy>(d + x, s + sx + tx, n);
      } else {
        for (int k = 0; k < n; ++k) d[x + k] = (s && tx + k >= in0 && tx + k < in1) ? s[sx + tx + k] : 0u;
      }
      x += n;
    }
  }
}

void FillBox(Surface& s, int x1, int y1, int x2, int y2, Colour c) {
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
      bool isEdge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      s.At(x, y) = isEdge ? edge : s.fillColour;
    }
  }
}

void MapCanvas::SetCells(int rowCount, int colCount) {
  rows = rowCount;
  cols = colCount;
  tiles.assign(static_cast<size_t>(rows) * cols, kNoTile);
}

void MapCanvas::SetCellsUnset(int rowCount, int colCount) {
  rows = rowCount;
  cols = colCount;
  tiles.clear();
  tiles.resize(static_cast<size_t>(rows) * cols);
}

}  // namespace qv
