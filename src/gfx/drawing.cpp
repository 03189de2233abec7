#include "gfx/drawing.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {
constexpr int kTile = 32;

// One row of the view composed from the map canvas: cell by cell, the
// recorded tile's row read from the sheet; nothing recorded reads as black.
void ComposeRow(uint32_t* out, const MapCanvas& canvas, const Surface& sheet, int mapX, int mapY) {
  const int mapWidth = canvas.cols * kTile;
  if (mapY < 0 || mapY >= canvas.rows * kTile) {
    std::fill(out, out + kViewSize, 0u);
    return;
  }
  const int row = mapY / kTile, sy = mapY % kTile;
  const bool sheetRow = sy < sheet.height;
  int x = 0;
  while (x < kViewSize) {
    int mx = mapX + x;
    if (mx < 0) {
      int n = std::min(kViewSize - x, -mx);
      std::fill(out + x, out + x + n, 0u);
      x += n;
      continue;
    }
    if (mx >= mapWidth) {
      std::fill(out + x, out + kViewSize, 0u);
      return;
    }
    int col = mx / kTile, offset = mx % kTile;
    int n = std::min(kViewSize - x, kTile - offset);
    int tile = canvas.tiles[static_cast<size_t>(row) * canvas.cols + col];
    int sx = tile * kTile + offset;
    if (tile == MapCanvas::kNoTile || !sheetRow || sx < 0 || sx + n > sheet.width) {
      // Tiles partly or wholly outside the sheet: what lies outside reads black.
      for (int i = 0; i < n; ++i) {
        int px = sx + i;
        out[x + i] = (tile != MapCanvas::kNoTile && sheetRow && px >= 0 && px < sheet.width) ? sheet.At(px, sy) : 0u;
      }
    } else {
      std::memcpy(out + x, &sheet.pixels[static_cast<size_t>(sy) * sheet.width + sx], n * sizeof(uint32_t));
    }
    x += n;
  }
}
}  // namespace

void DrawView(Game& game) {
  const GameGlobals& g = game.g;
  Integer left = g.playerX - 96;
  Integer top = g.playerY - 96;
  for (int y = 0; y < kViewSize; ++y)
    ComposeRow(&game.picture1.pixels[static_cast<size_t>(y) * game.picture1.width], game.picture2, game.picture3,
               left, top + y);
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

void DrawSprite(Game& game, int x, int y, int spriteX, int spriteY, int maskX, int maskY) {
  Blit(game.picture1, x, y, kTile, kTile, game.picture3, maskX, maskY, RasterOp::And);
  Blit(game.picture1, x, y, kTile, kTile, game.picture3, spriteX, spriteY, RasterOp::Xor);
}

void DrawActors(Game& game) {
  const GameGlobals& g = game.g;
  for (int i = 0; i <= g.walkerLast; ++i) {
    if (g.walkerState[i] == 0) continue;
    Integer x = Integer(g.walkerX[i] - g.playerX) + 96;
    Integer y = Integer(g.walkerY[i] - g.playerY) + 96;
    Integer sheetX = g.walkerState[i] == 2 ? 320 : g.walkerFrame[i] * 32 + 256;
    if (g.walkerState[i] == 1 || g.walkerState[i] == 2) DrawSprite(game, x, y, sheetX, 0, sheetX, 32);
  }
  for (int i = 0; i <= g.bouncerLast; ++i) {
    if (g.bouncerAlive[i] != 1) continue;
    Integer x = Integer(g.bouncerX[i] - g.playerX) + 96;
    Integer y = Integer(g.bouncerY[i] - g.playerY) + 96;
    DrawSprite(game, x, y, 224, 0, 224, 32);
  }
  Integer frameX = g.playerFrame * 32;
  DrawSprite(game, 96, 96, frameX, 0, frameX, 32);
}

void PrintText(Game& game, int x, int y, int size, Colour colour, const std::string& text) {
  if (text.empty()) return;
  game.platform.DrawText(game.picture1, x, y, size, colour, text);
}

void DrawOutlinedText(Game& game, int x, int y, int size, Colour outline, Colour fill, const std::string& text) {
  PrintText(game, x, y - 1, size, outline, text);
  PrintText(game, x - 1, y, size, outline, text);
  PrintText(game, x, y + 1, size, outline, text);
  PrintText(game, x + 1, y, size, outline, text);
  PrintText(game, x, y, size, fill, text);
}

Colour BlendColor(Colour a, Colour b, int step) {
  Colour out = 0;
  for (int lane = 0; lane < 3; ++lane) {
    int la = (a >> (8 * lane)) & 255, lb = (b >> (8 * lane)) & 255;
    out |= static_cast<Colour>((la * step + lb * (15 - step)) / 15) << (8 * lane);
  }
  return out;
}

}  // namespace qv
