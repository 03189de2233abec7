// Picture files into surfaces, and text printed onto them.
#pragma once

#include <string>

#include "core/surface.h"

namespace qv {

class Pictures {
 public:
  virtual ~Pictures() = default;
  // Loads a picture file into `out` (which takes its size). Raises 53 (no file),
  // 76 (no folder) or 481 (not a picture).
  virtual void LoadPicture(const std::string& path, Surface& out) = 0;
  // Prints one line with its top-left corner at (x, y): only the glyphs are painted.
  virtual void DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) = 0;
  // Prints one line outlined: in `outline` one pixel above, left, below and
  // right of (x, y), then in `fill` at (x, y); a part may paint it in fewer passes.
  virtual void DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                                const std::string& utf8) {
    DrawText(dest, x, y - 1, sizePoints, outline, utf8);
    DrawText(dest, x - 1, y, sizePoints, outline, utf8);
    DrawText(dest, x, y + 1, sizePoints, outline, utf8);
    DrawText(dest, x + 1, y, sizePoints, outline, utf8);
    DrawText(dest, x, y, sizePoints, fill, utf8);
  }
};

}  // namespace qv
