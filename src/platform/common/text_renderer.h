// Text on surfaces through FreeType, with a face found by fontconfig that
// covers Latin and Japanese; sizes are points at 96 dpi; glyphs are cached.
#pragma once

#include <memory>
#include <string>

#include "core/surface.h"

namespace qv {

class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  // Paints the glyphs of one line of UTF-8 text with the text's top-left at (x, y).
  void Draw(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8);
  // The same pixels as five Draws: `outline` one pixel above, left, below and
  // right of (x, y), then the text in `fill` at (x, y).
  void DrawOutlined(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill, const std::string& utf8);

 private:
  struct Impl;
  template <class Each>
  bool ForEachGlyph(Surface& dest, int x, int y, int sizePoints, const std::string& utf8, Each each);
  std::unique_ptr<Impl> impl_;
};

// A TextRenderer made at its first use, so the font is looked up only once
// some text is drawn and a program that draws none never loads one.
class LazyTextRenderer {
 public:
  TextRenderer* operator->() {
    if (!renderer_) renderer_ = std::make_unique<TextRenderer>();
    return renderer_.get();
  }
  void Reset() { renderer_.reset(); }  // drops the renderer and its glyph cache

 private:
  std::unique_ptr<TextRenderer> renderer_;
};

}  // namespace qv
