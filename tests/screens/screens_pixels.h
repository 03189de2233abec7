// Pixel helpers for the screen tests: where a colour shows on the back buffer.
#pragma once

#include "core/surface.h"

namespace screenstest {

// Leftmost x in rows y0..y1-1 and columns x0..x1-1 holding colour c, or -1.
inline int LeftmostOf(const qv::Surface& s, qv::Colour c, int x0, int y0, int x1, int y1) {
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (s.At(x, y) == c) return x;
  return -1;
}

inline bool Shows(const qv::Surface& s, qv::Colour c, int x0, int y0, int x1, int y1) {
  return LeftmostOf(s, c, x0, y0, x1, y1) >= 0;
}

inline bool RowIs(const qv::Surface& s, int y, qv::Colour c) {
  for (int x = 0; x < s.width; ++x)
    if (s.At(x, y) != c) return false;
  return true;
}

// A picture whose every pixel tells where it came from.
inline qv::Surface Numbered(int w, int h, int salt) {
  qv::Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.At(x, y) = static_cast<uint32_t>((salt << 20) | (y << 10) | x);
  return s;
}

inline qv::Surface Solid(int w, int h, qv::Colour c) {
  qv::Surface s(w, h);
  for (auto& px : s.pixels) px = c;
  return s;
}

}  // namespace screenstest
