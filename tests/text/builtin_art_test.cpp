#include <gtest/gtest.h>

#include <set>

#include "gfx/drawing.h"

namespace {

using qv::RGB;
using qv::Surface;

TEST(BuiltinArt, BackgroundTileUsesBothGreysAndNothingElse) {
  Surface strip(64, 32);
  for (auto& p : strip.pixels) p = RGB(1, 2, 3);
  qv::DrawBuiltinBackgroundTile(strip);
  std::set<uint32_t> inTile;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) inTile.insert(strip.At(x, y));
  EXPECT_EQ(inTile, (std::set<uint32_t>{RGB(195, 195, 195), RGB(246, 246, 246)}));
  // Mostly ground; the right half of the strip is left alone.
  int light = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) light += strip.At(x, y) == RGB(246, 246, 246);
  EXPECT_LT(light, 32 * 32 / 3);
  for (int y = 0; y < 32; ++y)
    for (int x = 32; x < 64; ++x) ASSERT_EQ(strip.At(x, y), RGB(1, 2, 3));
}

TEST(BuiltinArt, EmptyStripGetsTheTile) {
  Surface strip;
  qv::DrawBuiltinBackgroundTile(strip);
  ASSERT_EQ(strip.width, 32);
  ASSERT_EQ(strip.height, 32);
  EXPECT_EQ(strip.At(16, 16) == RGB(195, 195, 195) || strip.At(16, 16) == RGB(246, 246, 246), true);
}

TEST(BuiltinArt, IconIsAWhiteSquareWithABlackEdgeAndAGreyGlyph) {
  Surface icon(16, 16);
  qv::DrawBuiltinIcon(icon);
  ASSERT_EQ(icon.width, 16);
  ASSERT_EQ(icon.height, 16);
  // Edge: the middle of each side is black, and so is the ring just inside
  // the rounded corners.
  for (int i = 3; i <= 12; ++i) {
    EXPECT_EQ(icon.At(i, 0), RGB(0, 0, 0)) << i;
    EXPECT_EQ(icon.At(i, 15), RGB(0, 0, 0)) << i;
    EXPECT_EQ(icon.At(0, i), RGB(0, 0, 0)) << i;
    EXPECT_EQ(icon.At(15, i), RGB(0, 0, 0)) << i;
  }
  // Corners are cut: the outermost corner pixels are not part of the edge.
  for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}}) EXPECT_NE(icon.At(x, y), RGB(0, 0, 0));
  // Inside: white with some grey, nothing else.
  int white = 0, grey = 0;
  for (int y = 1; y <= 14; ++y)
    for (int x = 1; x <= 14; ++x) {
      uint32_t p = icon.At(x, y);
      bool ring = (x == 1 || x == 14) && (y == 1 || y == 14);
      if (ring) continue;
      if (p == RGB(255, 255, 255)) ++white;
      else if (p == RGB(128, 128, 128)) ++grey;
      else ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << p;
    }
  EXPECT_GT(grey, 5);
  EXPECT_GT(white, grey);
}

}  // namespace
