#include "platform/common/text_renderer.h"

#include "platform/common/face_lookup.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

namespace {

constexpr int kDpi = 96;
// Sizes outside this range paint nothing rather than ask FreeType for absurd bitmaps.
constexpr int kMinPoints = 1;
constexpr int kMaxPoints = 400;
constexpr char32_t kReplacement = 0xFFFD;

constexpr int kMaskLanes = 4;  // mask rows are padded to whole 128-bit vectors of pixels

// Covered pixels of a glyph: all ones where it paints, else zero, so a row
// is painted by blending whole vectors without a branch per pixel.
struct Mask {
  int left = 0;    // first column relative to the pen, in pixels
  int top = 0;     // rows above the baseline
  int width = 0;   // covered columns
  int rows = 0;
  int stride = 0;  // row length: width padded to kMaskLanes
  std::vector<uint32_t> bits;

  void Size(int w, int h) {
    width = w;
    rows = h;
    stride = (w + kMaskLanes - 1) / kMaskLanes * kMaskLanes;
    bits.assign(static_cast<size_t>(stride) * rows, 0u);
  }
  bool On(int c, int r) const {
    return c >= 0 && r >= 0 && c < width && r < rows && bits[static_cast<size_t>(r) * stride + c] != 0;
  }
};

struct Glyph {
  int advance = 0;  // pen step in whole pixels
  Mask body;
  // The pixels that prints one pixel above, left, below and right of the
  // pen cover together: an outline painted in one pass instead of four.
  Mask ring;
};

// The union of the body shifted up, left, down and right by one pixel.
Mask RingAround(const Mask& body) {
  Mask ring;
  if (body.width == 0 || body.rows == 0) return ring;
  ring.left = body.left - 1;
  ring.top = body.top + 1;
  ring.Size(body.width + 2, body.rows + 2);
  for (int r = 0; r < ring.rows; ++r)
    for (int c = 0; c < ring.width; ++c) {
      const int bc = c - 1, br = r - 1;  // the same pixel in body coordinates
      bool on = body.On(bc, br + 1) || body.On(bc + 1, br) || body.On(bc, br - 1) || body.On(bc - 1, br);
      if (on) ring.bits[static_cast<size_t>(r) * ring.stride + c] = ~0u;
    }
  return ring;
}

struct SizeInfo {
  int points = 0;
  int ascent = 0;  // baseline distance from the cell top
  // Glyphs of the ASCII characters at this size, found without hashing.
  std::array<const Glyph*, 128> ascii{};
};

uint64_t GlyphKey(int size, char32_t cp) { return (static_cast<uint64_t>(size) << 32) | cp; }

// Decodes one UTF-8 sequence at p (p < end); malformed bytes yield U+FFFD and
// advance by one so the rest of the text still shows.
char32_t NextCodePoint(const unsigned char*& p, const unsigned char* end) {
  unsigned char b = *p++;
  if (b < 0x80) return b;
  int extra;
  char32_t cp;
  char32_t minimum;
  if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; minimum = 0x80; }
  else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; minimum = 0x800; }
  else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; minimum = 0x10000; }
  else return kReplacement;
  const unsigned char* q = p;
  for (int i = 0; i < extra; ++i, ++q) {
    if (q == end || (*q & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (*q & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  p = q;
  return cp;
}

FT_Face OpenScalableFace(FT_Library library, const FaceLocation& at) {
  FT_Face face = nullptr;
  if (at.file.empty() || FT_New_Face(library, at.file.c_str(), at.index, &face) != 0) return nullptr;
  if (FT_IS_SCALABLE(face)) return face;
  FT_Done_Face(face);
  return nullptr;
}

FaceLocation FirstOpenable(FT_Library library, const std::vector<FaceLocation>& faces) {
  for (const FaceLocation& at : faces) {
    if (FT_Face face = OpenScalableFace(library, at)) {
      FT_Done_Face(face);
      return at;
    }
  }
  return {};
}

// Asking fontconfig costs milliseconds, so the process asks once and every
// renderer opens the face found then.
const FaceLocation& ChosenFace() {
  static const FaceLocation chosen = [] {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return FaceLocation{};
    FaceLocation found = FirstOpenable(library, CandidateFaces(false));
    if (found.file.empty()) found = FirstOpenable(library, CandidateFaces(true));
    FT_Done_FreeType(library);
    return found;
  }();
  return chosen;
}

}  // namespace

struct TextRenderer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool opened = false;
  int currentSize = 0;  // the size FreeType is set to, 0 when none
  std::unordered_map<uint64_t, Glyph> glyphs;  // nodes: a glyph stays where it was made
  std::vector<std::unique_ptr<SizeInfo>> sizes;
  SizeInfo* lastSize = nullptr;  // screens print many texts at one size in a row

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  bool EnsureFace() {
    if (opened) return face != nullptr;
    opened = true;
    const FaceLocation& chosen = ChosenFace();
    if (chosen.file.empty()) return false;
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return false;
    }
    face = OpenScalableFace(library, chosen);
    glyphs.reserve(512);
    return face != nullptr;
  }

  bool SelectSize(int points) {
    if (currentSize == points) return true;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points) * 64, kDpi, kDpi) != 0) return false;
    currentSize = points;
    return true;
  }

  // The cell top lies the face's usWinAscent above the baseline, as cell-based
  // text placement has it; faces without that value use their ascender.
  SizeInfo* Size(int points) {
    if (lastSize && lastSize->points == points) return lastSize;
    for (auto& known : sizes)
      if (known->points == points) return lastSize = known.get();
    if (!SelectSize(points)) return nullptr;
    auto info = std::make_unique<SizeInfo>();
    info->points = points;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent > 0) {
      FT_Long scaled = FT_MulFix(os2->usWinAscent, face->size->metrics.y_scale);
      info->ascent = static_cast<int>((scaled + 32) >> 6);
    } else {
      info->ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    }
    sizes.push_back(std::move(info));
    return lastSize = sizes.back().get();
  }

  const Glyph& GlyphFor(SizeInfo& size, char32_t cp) {
    if (cp < size.ascii.size() && size.ascii[cp]) return *size.ascii[cp];
    uint64_t key = GlyphKey(size.points, cp);
    auto it = glyphs.find(key);
    if (it == glyphs.end()) {
      Glyph glyph;
      RenderGlyph(size.points, cp, glyph);
      it = glyphs.emplace(key, std::move(glyph)).first;
    }
    if (cp < size.ascii.size()) size.ascii[cp] = &it->second;
    return it->second;
  }

  // Solid one-colour glyphs, as the back buffer always got them.
  void RenderGlyph(int points, char32_t cp, Glyph& out) {
    if (!SelectSize(points)) return;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;  // colour bitmaps: advance only
    Mask& body = out.body;
    body.left = slot->bitmap_left;
    body.top = slot->bitmap_top;
    body.Size(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    for (int r = 0; r < body.rows; ++r) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (int c = 0; c < body.width; ++c) {
        bool on = mono ? (row[c >> 3] >> (7 - (c & 7))) & 1 : row[c] >= 128;
        body.bits[static_cast<size_t>(r) * body.stride + c] = on ? ~0u : 0u;
      }
    }
    out.ring = RingAround(body);
  }
};

namespace {

// Painted once per glyph of every text of every frame. A mask whose padded
// rows lie inside the surface is blended row by row in whole vectors (the
// padding rewrites pixels with their own values); one at an edge goes pixel by pixel.
void PaintMask(Surface& dest, const Mask& mask, int penX, int baselineY, uint32_t colour) {
  uint32_t* const pixels = dest.pixels.data();
  const int width = dest.width, height = dest.height;
  const int x0 = penX + mask.left;
  const int y0 = baselineY - mask.top;
  const int r0 = std::max(0, -y0), r1 = std::min(mask.rows, height - y0);
  const int stride = mask.stride;
  if (x0 >= 0 && x0 + stride <= width) {
    for (int r = r0; r < r1; ++r) {
      const uint32_t* m = &mask.bits[static_cast<size_t>(r) * stride];
      uint32_t* d = pixels + static_cast<ptrdiff_t>(y0 + r) * width + x0;
      for (int c = 0; c < stride; ++c) d[c] = (d[c] & ~m[c]) | (colour & m[c]);
    }
    return;
  }
  const int c0 = std::max(0, -x0), c1 = std::min(mask.width, width - x0);
  for (int r = r0; r < r1; ++r) {
    const uint32_t* m = &mask.bits[static_cast<size_t>(r) * stride];
    uint32_t* d = pixels + static_cast<ptrdiff_t>(y0 + r) * width + x0;
    for (int c = c0; c < c1; ++c)
      if (m[c]) d[c] = colour;
  }
}

}  // namespace

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

// The text's glyphs, each with its pen position, once per text.
template <class Each>
bool TextRenderer::ForEachGlyph(Surface& dest, int x, int y, int sizePoints, const std::string& utf8, Each each) {
  if (utf8.empty() || sizePoints < kMinPoints || sizePoints > kMaxPoints) return false;
  if (dest.width <= 0 || dest.height <= 0) return false;
  if (!impl_->EnsureFace()) return false;
  SizeInfo* size = impl_->Size(sizePoints);
  if (!size) return false;
  const int baseline = y + size->ascent;
  int pen = x;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const Glyph& glyph = impl_->GlyphFor(*size, NextCodePoint(p, end));
    each(glyph, pen, baseline);
    pen += glyph.advance;
  }
  return true;
}

void TextRenderer::Draw(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) {
  ForEachGlyph(dest, x, y, sizePoints, utf8,
               [&](const Glyph& glyph, int pen, int baseline) { PaintMask(dest, glyph.body, pen, baseline, colour); });
}

void TextRenderer::DrawOutlined(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                                const std::string& utf8) {
  // The whole outline first: a glyph's outline may reach into its neighbour's body.
  bool drawn = ForEachGlyph(dest, x, y, sizePoints, utf8, [&](const Glyph& glyph, int pen, int baseline) {
    PaintMask(dest, glyph.ring, pen, baseline, outline);
  });
  if (!drawn) return;
  ForEachGlyph(dest, x, y, sizePoints, utf8,
               [&](const Glyph& glyph, int pen, int baseline) { PaintMask(dest, glyph.body, pen, baseline, fill); });
}

}  // namespace qv
