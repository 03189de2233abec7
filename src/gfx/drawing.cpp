#include "gfx/drawing.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// A whole tile row is copied with a fixed size, which compiles to a few
// vector moves; a general copy costs more to start than 128 bytes take.
void CopyPixels(uint32_t* __restrict out, const uint32_t* __restrict in, int n) {
  if (n == kTileSize) {
    std::memcpy(out, in, kTileSize * sizeof(uint32_t));
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = in[i];
}

// A stretch of a view row that reads from one place: black, or the row of
// one tile. The view rows that cross one map row share their stretches and
// differ only in the sheet row they read.
struct Stretch {
  int x = 0;            // first view column
  int n = 0;            // pixels
  bool black = true;    // outside the map, or a cell with nothing recorded
  bool inside = false;  // the whole stretch lies within the sheet's width
  int sx = 0;           // sheet column of the first pixel
};

constexpr int kMaxStretches = kViewSize / kTileSize + 3;

int PlanStretches(Stretch* out, const MapCanvas& canvas, const Surface& sheet, int row, int mapX) {
  const int mapWidth = canvas.cols * kTileSize;
  int count = 0;
  int x = 0;
  while (x < kViewSize) {
    Stretch& st = out[count++];
    st.x = x;
    int mx = mapX + x;
    if (mx < 0 || mx >= mapWidth) {
      st.n = mx < 0 ? std::min(kViewSize - x, -mx) : kViewSize - x;
      st.black = true;
      x += st.n;
      continue;
    }
    int col = mx / kTileSize, offset = mx % kTileSize;
    st.n = std::min(kViewSize - x, kTileSize - offset);
    int tile = canvas.tiles[static_cast<size_t>(row) * canvas.cols + col];
    st.black = tile == MapCanvas::kNoTile;
    st.sx = tile * kTileSize + offset;
    st.inside = st.sx >= 0 && st.sx + st.n <= sheet.width;
    x += st.n;
  }
  return count;
}

// One view row from its stretches and sheet row `sy`; what lies outside the
// sheet reads black.
void ComposeRow(uint32_t* out, const Stretch* stretches, int count, const Surface& sheet, int sy) {
  const bool sheetRow = sy < sheet.height;
  const uint32_t* source = sheetRow ? &sheet.pixels[static_cast<size_t>(sy) * sheet.width] : nullptr;
  for (int i = 0; i < count; ++i) {
    const Stretch& st = stretches[i];
    uint32_t* o = out + st.x;
    if (st.black || !sheetRow) {
      std::fill(o, o + st.n, 0u);
    } else if (st.inside) {
      CopyPixels(o, source + st.sx, st.n);
    } else {
      for (int k = 0; k < st.n; ++k) {
        int px = st.sx + k;
        o[k] = (px >= 0 && px < sheet.width) ? source[px] : 0u;
      }
    }
  }
}
}  // namespace

void DrawView(Game& game) {
  const GameGlobals& g = game.g;
  Integer left = g.playerX - kPlayerViewPos;
  Integer top = g.playerY - kPlayerViewPos;
  const MapCanvas& canvas = game.picture2;
  const Surface& sheet = game.picture3;
  Stretch stretches[kMaxStretches];
  int count = 0, plannedRow = -1;
  for (int y = 0; y < kViewSize; ++y) {
    uint32_t* out = &game.picture1.pixels[static_cast<size_t>(y) * game.picture1.width];
    const int mapY = top + y;
    if (mapY < 0 || mapY >= canvas.rows * kTileSize) {
      std::fill(out, out + kViewSize, 0u);
      continue;
    }
    const int row = mapY / kTileSize;
    if (row != plannedRow) {
      count = PlanStretches(stretches, canvas, sheet, row, left);
      plannedRow = row;
    }
    ComposeRow(out, stretches, count, sheet, mapY % kTileSize);
  }
}

void DrawMapTile(Game& game, int tileIndex, int col, int row) {
  MapCanvas& canvas = game.picture2;
  if (col < 0 || row < 0 || col >= canvas.cols || row >= canvas.rows) return;  // outside the canvas: cut off
  canvas.tiles[static_cast<size_t>(row) * canvas.cols + col] = static_cast<int8_t>(std::clamp(tileIndex, -127, 127));
}

void DrawSkinRect(Game& game, int slot) {
  const SkinRect& r = game.g.skinRects[slot];
  Blit(game.picture1, r.dstX, r.dstY, r.width, r.height, game.picture3, r.srcX, r.srcY);
}

// The mask ANDed, then the sprite XORed, over the same box. When both
// source boxes lie inside the sheet that is one pass over the destination.
void DrawSprite(Game& game, int x, int y, int spriteX, int spriteY, int maskX, int maskY) {
  Surface& dest = game.picture1;
  const Surface& sheet = game.picture3;
  int w = kTileSize, h = kTileSize;
  if (x < 0) { w += x; spriteX -= x; maskX -= x; x = 0; }
  if (y < 0) { h += y; spriteY -= y; maskY -= y; y = 0; }
  w = std::min(w, dest.width - x);
  h = std::min(h, dest.height - y);
  if (w <= 0 || h <= 0) return;
  auto inSheet = [&](int sx, int sy) { return sx >= 0 && sy >= 0 && sx + w <= sheet.width && sy + h <= sheet.height; };
  if (&dest == &sheet || !inSheet(spriteX, spriteY) || !inSheet(maskX, maskY)) {
    Blit(dest, x, y, w, h, sheet, maskX, maskY, RasterOp::And);
    Blit(dest, x, y, w, h, sheet, spriteX, spriteY, RasterOp::Xor);
    return;
  }
  const uint32_t* const sheetPixels = sheet.pixels.data();
  uint32_t* const destPixels = dest.pixels.data();
  const int destWidth = dest.width, sheetWidth = sheet.width;
  for (int r = 0; r < h; ++r) {
    uint32_t* __restrict d = destPixels + static_cast<size_t>(y + r) * destWidth + x;
    const uint32_t* __restrict m = sheetPixels + static_cast<size_t>(maskY + r) * sheetWidth + maskX;
    const uint32_t* __restrict s = sheetPixels + static_cast<size_t>(spriteY + r) * sheetWidth + spriteX;
    for (int c = 0; c < w; ++c) d[c] = (d[c] & m[c]) ^ s[c];
  }
}

void DrawActors(Game& game) {
  const GameGlobals& g = game.g;
  for (int i = 0; i <= g.walkerLast; ++i) {
    if (g.walkerState[i] == kWalkerGone) continue;
    // Wide: a walker a whole map away from the player is off the view, not an overflow.
    const int x = g.walkerX[i] - g.playerX + kPlayerViewPos;
    const int y = g.walkerY[i] - g.playerY + kPlayerViewPos;
    Integer sheetX = g.walkerState[i] == kWalkerStomped ? kStompedWalkerSheetX
                                                         : g.walkerFrame[i] * kTileSize + kWalkerSheetX;
    if (g.walkerState[i] == kWalkerActive || g.walkerState[i] == kWalkerStomped)
      DrawSprite(game, x, y, sheetX, kSpriteY, sheetX, kMaskY);
  }
  for (int i = 0; i <= g.bouncerLast; ++i) {
    if (g.bouncerAlive[i] != 1) continue;
    const int x = g.bouncerX[i] - g.playerX + kPlayerViewPos;
    const int y = g.bouncerY[i] - g.playerY + kPlayerViewPos;
    DrawSprite(game, x, y, kBouncerSheetX, kSpriteY, kBouncerSheetX, kMaskY);
  }
  Integer frameX = g.playerFrame * kTileSize;
  DrawSprite(game, kPlayerViewPos, kPlayerViewPos, frameX, kSpriteY, frameX, kMaskY);
}

void PrintText(Game& game, int x, int y, int size, Colour colour, const std::string& text) {
  if (text.empty()) return;
  game.platform.pictures.DrawText(game.picture1, x, y, size, colour, text);
}

// Four prints in the outline colour around the text, then the text; the
// platform may paint the four in one pass.
void DrawOutlinedText(Game& game, int x, int y, int size, Colour outline, Colour fill, const std::string& text) {
  if (text.empty()) return;
  game.platform.pictures.DrawOutlinedText(game.picture1, x, y, size, outline, fill, text);
}

Colour BlendColor(Colour a, Colour b, int step) {
  Colour out = 0;
  for (int lane = 0; lane < 3; ++lane) {
    int la = (a >> (8 * lane)) & 255, lb = (b >> (8 * lane)) & 255;
    out |= static_cast<Colour>((la * step + lb * (15 - step)) / 15) << (8 * lane);
  }
  return out;
}

// A filled box leaves out its second corner's row, so each edge line is a box one row high.
void DrawBand(Game& game, int top, int bottom) {
  GameGlobals& g = game.g;
  FillBox(game.picture1, 0, top, kViewSize, bottom, g.palette[kColourBand]);
  FillBox(game.picture1, 0, top - 1, kViewSize, top, g.palette[kColourOutline]);
  FillBox(game.picture1, 0, bottom, kViewSize, bottom + 1, g.palette[kColourOutline]);
}

}  // namespace qv
