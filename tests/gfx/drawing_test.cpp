#include <gtest/gtest.h>

#include "gfx/drawing.h"
#include "support/test_game.h"

using namespace qv;

namespace {

Surface Filled(int w, int h, uint32_t c) {
  Surface s(w, h);
  std::fill(s.pixels.begin(), s.pixels.end(), c);
  return s;
}

// A sheet whose sprite-row tile i is filled with colour 0x010101 * (i + 1).
Surface NumberedSheet(int tiles) {
  Surface s(tiles * 32, 64);
  for (int i = 0; i < tiles; ++i)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) s.At(i * 32 + x, y) = 0x010101u * (i + 1);
  return s;
}

}  // namespace

TEST(Blit, RasterOperations) {
  Surface dest = Filled(4, 1, 0x00F0F0F0);
  Surface src = Filled(4, 1, 0x000FFF00);
  Blit(dest, 0, 0, 1, 1, src, 0, 0, RasterOp::Copy);
  Blit(dest, 1, 0, 1, 1, src, 0, 0, RasterOp::And);
  Blit(dest, 2, 0, 1, 1, src, 0, 0, RasterOp::Xor);
  EXPECT_EQ(dest.At(0, 0), 0x000FFF00u);
  EXPECT_EQ(dest.At(1, 0), 0x0000F000u);
  EXPECT_EQ(dest.At(2, 0), 0x00FF0FF0u);
  EXPECT_EQ(dest.At(3, 0), 0x00F0F0F0u);
}

TEST(Blit, ClippedToBothSurfaces) {
  Surface dest = Filled(8, 8, 7);
  Surface src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.At(x, y) = 100 + y * 4 + x;
  // Partly left of and above the destination: only the overlap is written.
  Blit(dest, -2, -1, 4, 4, src, 0, 0);
  EXPECT_EQ(dest.At(0, 0), 100u + 1 * 4 + 2);
  EXPECT_EQ(dest.At(1, 2), 100u + 3 * 4 + 3);
  EXPECT_EQ(dest.At(2, 0), 7u);
  EXPECT_EQ(dest.At(0, 3), 7u);
  // Source area running past the source's right edge reads black there.
  Blit(dest, 5, 5, 3, 1, src, 2, 0);
  EXPECT_EQ(dest.At(5, 5), 102u);
  EXPECT_EQ(dest.At(6, 5), 103u);
  EXPECT_EQ(dest.At(7, 5), 0u);
  // Entirely outside: nothing happens.
  Surface before = dest;
  Blit(dest, 8, 0, 4, 4, src, 0, 0);
  Blit(dest, 0, -4, 4, 4, src, 0, 0);
  EXPECT_EQ(dest.pixels, before.pixels);
}

TEST(Drawing, MaskedSpriteIsDestAndMaskXorSprite) {
  qvtest::TestGame t;
  Game& game = *t.game;
  game.picture3.Resize(64, 64);
  // Sprite at (0,0): left half red, right half black (transparent). Mask at (0,32): black left, white right.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      game.picture3.At(x, y) = x < 16 ? RGB(255, 0, 0) : 0;
      game.picture3.At(x, y + 32) = x < 16 ? 0 : 0xFFFFFF;
    }
  std::fill(game.picture1.pixels.begin(), game.picture1.pixels.end(), RGB(0, 0, 200));
  DrawSprite(game, 210, 10, 0, 0, 0, 32);
  EXPECT_EQ(game.picture1.At(210, 10), RGB(255, 0, 0));
  EXPECT_EQ(game.picture1.At(223, 41), RGB(255, 0, 0));  // cut at the right edge after 14 columns
  EXPECT_EQ(game.picture1.At(209, 10), RGB(0, 0, 200));
  EXPECT_EQ(game.picture1.At(215, 42), RGB(0, 0, 200));
  DrawSprite(game, 0, 100, 0, 0, 0, 32);
  EXPECT_EQ(game.picture1.At(16, 100), RGB(0, 0, 200));  // transparent half keeps the background
}

TEST(Drawing, FilledBoxCoversUpToButNotIncludingTheSecondCorner) {
  Surface s = Filled(10, 10, 0);
  FillBox(s, 2, 3, 5, 4, 9);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(s.At(x, y), (x >= 2 && x < 5 && y == 3) ? 9u : 0u) << x << "," << y;
  FillBox(s, -5, -5, 100, 1, 4);  // clipped
  EXPECT_EQ(s.At(9, 0), 4u);
}

TEST(Drawing, FilledCircleHasEdgeColourAndFillInside) {
  Surface s = Filled(20, 20, 0);
  s.fillColour = 2;
  FillCircle(s, 10, 10, 5, 1);
  EXPECT_EQ(s.At(10, 10), 2u);  // centre: fill colour
  EXPECT_EQ(s.At(15, 10), 1u);  // rightmost: edge
  EXPECT_EQ(s.At(10, 5), 1u);   // top: edge
  EXPECT_EQ(s.At(16, 10), 0u);  // outside
  EXPECT_EQ(s.At(14, 14), 0u);  // outside the round corner
  // Symmetric about the centre.
  for (int y = 0; y < 20; ++y)
    for (int x = 1; x < 20; ++x) EXPECT_EQ(s.At(x, y), s.At(20 - x, y)) << x << "," << y;
}

TEST(Drawing, BlendColorExamples) {
  EXPECT_EQ(BlendColor(RGB(255, 0, 0), RGB(0, 0, 255), 5), RGB(85, 0, 170));
  EXPECT_EQ(BlendColor(RGB(100, 100, 100), RGB(255, 255, 255), 8), RGB(172, 172, 172));
  EXPECT_EQ(BlendColor(RGB(100, 100, 100), RGB(255, 255, 255), 1), RGB(244, 244, 244));
  EXPECT_EQ(BlendColor(0x12345678, RGB(1, 2, 3), 15), 0x00345678u);  // top byte plays no part
  EXPECT_EQ(BlendColor(RGB(9, 8, 7), RGB(1, 2, 3), 0), RGB(1, 2, 3));
}

TEST(Drawing, ViewIsComposedFromTheRecordedTilesPixelForPixel) {
  qvtest::TestGame t;
  Game& game = *t.game;
  game.picture3 = NumberedSheet(16);
  game.picture3.At(12 * 32 + 5, 7) = 0xABCDEF;  // a marked pixel inside tile 12
  game.picture2.SetCells(3, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) DrawMapTile(game, 11, c, r);
  DrawMapTile(game, 12, 1, 1);
  game.g.playerX = 40;  // view's top-left at map (-56, -64)
  game.g.playerY = 32;
  DrawView(game);
  const Surface& v = game.picture1;
  EXPECT_EQ(v.At(0, 0), 0u);                      // left of and above the map: black
  EXPECT_EQ(v.At(56, 64), 0x010101u * 12);        // cell (0,0) tile 11
  EXPECT_EQ(v.At(56 + 32 + 5, 64 + 32 + 7), 0xABCDEFu);
  EXPECT_EQ(v.At(56 + 32, 64 + 32), 0x010101u * 13);
  EXPECT_EQ(v.At(56 + 127, 64 + 95), 0x010101u * 12);  // last pixel of the map
  EXPECT_EQ(v.At(56 + 128, 64), 0u);                  // right of the map
  EXPECT_EQ(v.At(56, 64 + 96), 0u);                   // below the map
}

TEST(Drawing, TilesOutsideTheSheetReadBlack) {
  qvtest::TestGame t;
  Game& game = *t.game;
  game.picture3 = NumberedSheet(12);
  game.picture2.SetCells(1, 3);
  DrawMapTile(game, -4, 0, 0);  // decoration code -9
  DrawMapTile(game, 104, 1, 0); // decoration code 99 on a short sheet
  DrawMapTile(game, 11, 2, 0);
  game.g.playerX = 96;
  game.g.playerY = 96;
  DrawView(game);
  EXPECT_EQ(game.picture1.At(0, 0), 0u);
  EXPECT_EQ(game.picture1.At(40, 0), 0u);
  EXPECT_EQ(game.picture1.At(70, 0), 0x010101u * 12);
}

TEST(Drawing, ActorsAreDrawnRelativeToThePlayer) {
  qvtest::TestGame t;
  Game& game = *t.game;
  GameGlobals& g = game.g;
  // Every sprite opaque (mask black) in its own colour.
  game.picture3 = NumberedSheet(12);
  for (int y = 32; y < 64; ++y)
    for (int x = 0; x < 12 * 32; ++x) game.picture3.At(x, y) = 0;
  std::fill(game.picture1.pixels.begin(), game.picture1.pixels.end(), 0x555555u);
  g.playerX = 1000;
  g.playerY = 500;
  g.playerFrame = 3;
  g.walkerLast = 2;
  g.walkerState[0] = kWalkerActive, g.walkerX[0] = 1000 - 64, g.walkerY[0] = 500, g.walkerFrame[0] = 1;
  g.walkerState[1] = kWalkerStomped, g.walkerX[1] = 1000 + 64, g.walkerY[1] = 500;
  g.walkerState[2] = kWalkerGone, g.walkerX[2] = 1000, g.walkerY[2] = 500 + 64;
  g.bouncerLast = 1;
  g.bouncerAlive[0] = 1, g.bouncerX[0] = 1000, g.bouncerY[0] = 500 - 64;
  g.bouncerAlive[1] = 0, g.bouncerX[1] = 1000 + 300, g.bouncerY[1] = 500;
  DrawActors(game);
  const Surface& v = game.picture1;
  EXPECT_EQ(v.At(96 + 5, 96 + 5), 0x010101u * 4);        // player frame 3
  EXPECT_EQ(v.At(32 + 5, 96 + 5), 0x010101u * 10);       // walker frame 1 = index 9
  EXPECT_EQ(v.At(160 + 5, 96 + 5), 0x010101u * 11);      // stomped = index 10
  EXPECT_EQ(v.At(96 + 5, 160 + 5), 0x555555u);           // gone walker not drawn
  EXPECT_EQ(v.At(96 + 5, 32 + 5), 0x010101u * 8);        // bouncer = index 7
}

// A map of 1024 rows or columns puts an enemy more than 32767 pixels from the
// player minus the view offset: it is off the view, and the player is still drawn.
TEST(Drawing, ActorsAMapAwayDoNotStopThePlayerBeingDrawn) {
  struct Case { int playerX, playerY, enemyX, enemyY; bool walker; };
  const Case cases[] = {
      {32, 32, 32, 1022 * 32, true},     // walker far below
      {1022 * 32, 32, 0, 32, true},      // walker far left
      {32, 1022 * 32, 32, 0, false},     // bouncer far above
      {32, 32, 1023 * 32, 32, false},    // bouncer far right
  };
  for (const Case& c : cases) {
    qvtest::TestGame t;
    Game& game = *t.game;
    GameGlobals& g = game.g;
    game.picture3 = NumberedSheet(12);
    for (int y = 32; y < 64; ++y)
      for (int x = 0; x < 12 * 32; ++x) game.picture3.At(x, y) = 0;
    std::fill(game.picture1.pixels.begin(), game.picture1.pixels.end(), 0x555555u);
    g.playerX = c.playerX, g.playerY = c.playerY, g.playerFrame = 0;
    if (c.walker) {
      g.walkerLast = 0, g.walkerState[0] = kWalkerActive, g.walkerX[0] = c.enemyX, g.walkerY[0] = c.enemyY;
    } else {
      g.bouncerLast = 0, g.bouncerAlive[0] = 1, g.bouncerX[0] = c.enemyX, g.bouncerY[0] = c.enemyY;
    }
    EXPECT_NO_THROW(DrawActors(game)) << c.enemyX << "," << c.enemyY;
    EXPECT_EQ(game.picture1.At(96 + 5, 96 + 5), 0x010101u * 1) << c.enemyX << "," << c.enemyY;
  }
}

TEST(Drawing, OutlinedTextOfEmptyTextPaintsNothing) {
  qvtest::TestGame t;
  Game& game = *t.game;
  std::fill(game.picture1.pixels.begin(), game.picture1.pixels.end(), 0x123456u);
  Surface before = game.picture1;
  DrawOutlinedText(game, 10, 10, 14, 0, 0xFFFFFF, "");
  EXPECT_EQ(game.picture1.pixels, before.pixels);
}

TEST(Drawing, SkinRectOutsideTheSlotsFails) {
  qvtest::TestGame t;
  EXPECT_THROW(DrawSkinRect(*t.game, 17), RuntimeFailure);
  EXPECT_NO_THROW(DrawSkinRect(*t.game, 16));
}
