#include "platform/common/text_renderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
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

struct Glyph {
  int left = 0;     // bitmap origin relative to the pen, in pixels
  int top = 0;      // rows above the baseline
  int width = 0;
  int rows = 0;
  int advance = 0;  // pen step in whole pixels
  std::vector<uint8_t> mask;  // width * rows, 1 where the glyph covers the pixel
};

struct SizeInfo {
  int ascent = 0;  // baseline distance from the cell top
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

struct FaceLocation {
  std::string file;  // empty when no usable face was found
  int index = 0;
};

// The file and index of a face in a fontconfig pattern, when it names one.
bool FaceFileOf(FcPattern* font, FaceLocation& out) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  out = {reinterpret_cast<const char*>(file), index};
  return true;
}

// Faces for Japanese sans-serif text, best first: fontconfig's choice alone,
// or every face it knows in order of preference when `all`.
std::vector<FaceLocation> CandidateFaces(bool all) {
  std::vector<FaceLocation> faces;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return faces;
  // The proportional gothic face first: menu texts were laid out for a
  // proportional font and run off the edge in a fixed-pitch one.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAPGothic,sans-serif:lang=ja"));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FaceLocation face;
    if (!all) {
      if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        if (FaceFileOf(match, face)) faces.push_back(face);
        FcPatternDestroy(match);
      }
    } else if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < sorted->nfont; ++i) {
        if (FaceFileOf(sorted->fonts[i], face)) faces.push_back(face);
      }
      FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return faces;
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
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::unordered_map<int, SizeInfo> sizes;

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
  const SizeInfo* Size(int points) {
    auto it = sizes.find(points);
    if (it != sizes.end()) return &it->second;
    if (!SelectSize(points)) return nullptr;
    SizeInfo info;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent > 0) {
      FT_Long scaled = FT_MulFix(os2->usWinAscent, face->size->metrics.y_scale);
      info.ascent = static_cast<int>((scaled + 32) >> 6);
    } else {
      info.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    }
    return &sizes.emplace(points, info).first->second;
  }

  const Glyph& GlyphFor(int points, char32_t cp) {
    uint64_t key = GlyphKey(points, cp);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    Glyph glyph;
    RenderGlyph(points, cp, glyph);
    return glyphs.emplace(key, std::move(glyph)).first->second;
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
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bm.width);
    out.rows = static_cast<int>(bm.rows);
    out.mask.assign(static_cast<size_t>(out.width) * out.rows, 0);
    for (int r = 0; r < out.rows; ++r) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (int c = 0; c < out.width; ++c) {
        bool on = mono ? (row[c >> 3] >> (7 - (c & 7))) & 1 : row[c] >= 128;
        out.mask[static_cast<size_t>(r) * out.width + c] = on ? 1 : 0;
      }
    }
  }
};

namespace {

void PaintGlyph(Surface& dest, const Glyph& glyph, int originX, int baselineY, uint32_t colour) {
  int x0 = originX + glyph.left;
  int y0 = baselineY - glyph.top;
  int c0 = x0 < 0 ? -x0 : 0;
  int r0 = y0 < 0 ? -y0 : 0;
  int c1 = std::min(glyph.width, dest.width - x0);
  int r1 = std::min(glyph.rows, dest.height - y0);
  for (int r = r0; r < r1; ++r) {
    const uint8_t* m = &glyph.mask[static_cast<size_t>(r) * glyph.width];
    uint32_t* d = &dest.pixels[static_cast<size_t>(y0 + r) * dest.width + x0];
    for (int c = c0; c < c1; ++c) {
      if (m[c]) d[c] = colour;
    }
  }
}

}  // namespace

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

void TextRenderer::Draw(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) {
  if (utf8.empty() || sizePoints < kMinPoints || sizePoints > kMaxPoints) return;
  if (dest.width <= 0 || dest.height <= 0) return;
  if (!impl_->EnsureFace()) return;
  const SizeInfo* size = impl_->Size(sizePoints);
  if (!size) return;
  int baseline = y + size->ascent;
  int pen = x;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const Glyph& glyph = impl_->GlyphFor(sizePoints, NextCodePoint(p, end));
    PaintGlyph(dest, glyph, pen, baseline, colour);
    pen += glyph.advance;
  }
}

}  // namespace qv
