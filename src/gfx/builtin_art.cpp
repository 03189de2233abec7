/*
 * Keeps two small pictures as rows of text and paints them onto surfaces, one character to a
 * pixel. Each draw function first settles the size of the caller's surface, then hands a grid and
 * a matching character-to-colour function to one shared painter. That painter runs both axes to
 * the same count, so it relies on the compile-time check that the grids are square. No state is
 * kept between calls.
 */
#include <array>
#include <string_view>

#include "gfx/drawing.h"

namespace qv {

namespace {

constexpr int kIconSize = 16;

// Light mortar lines between staggered bricks, with a few light specks on
// the bricks; it repeats seamlessly in both directions.
constexpr std::array<std::string_view, kTileSize> kBackgroundTile = {
    "################################",
    "#...............#...............",
    "#...............#....#..........",
    "#...#...........#...............",
    "#...............#...............",
    "#..........#....#...............",
    "#...............#..........#....",
    "#...............#...............",
    "################################",
    "........#...............#.......",
    "........#...............#....#..",
    "........#....#..........#.......",
    "........#...............#.......",
    "...#....#...............#.......",
    "........#..........#....#.......",
    "........#...............#.......",
    "################################",
    "#...............#...............",
    "#...............#......#........",
    "#.....#.........#...............",
    "#...............#...............",
    "#...........#...#...............",
    "#...............#...........#...",
    "#...............#...............",
    "################################",
    "........#...............#.......",
    "........#........#......#.......",
    "..#.....#...............#.......",
    "........#...............#.......",
    "........#...##..........#.......",
    "........#...............#...#...",
    "........#...............#.......",
};

// A white rounded square with a black edge and a grey pennant on a pole.
// 'o' is outside the rounded corners.
constexpr std::array<std::string_view, kIconSize> kIcon = {
    "ookkkkkkkkkkkkoo",
    "okwwwwwwwwwwwwko",
    "kwwwwwwwwwwwwwwk",
    "kwwwwggwwwwwwwwk",
    "kwwwwgggggwwwwwk",
    "kwwwwgggggggwwwk",
    "kwwwwgggggwwwwwk",
    "kwwwwggwwwwwwwwk",
    "kwwwwggwwwwwwwwk",
    "kwwwwggwwwwwwwwk",
    "kwwwwggwwwwwwwwk",
    "kwwwwggwwwwwwwwk",
    "kwwwggggwwwwwwwk",
    "kwwwwwwwwwwwwwwk",
    "okwwwwwwwwwwwwko",
    "ookkkkkkkkkkkkoo",
};

template <size_t N>
constexpr bool RowsAreSquare(const std::array<std::string_view, N>& grid) {
  for (std::string_view row : grid) {
    // N counts the rows, so each row must have N characters too: a row of 31 in the 32-row tile
    // gives false.
    if (row.size() != N) return false;
  }
  return true;
}
// A mistyped row stops the build here; PaintGrid indexes the rows without a length check of its
// own.
static_assert(RowsAreSquare(kBackgroundTile) && RowsAreSquare(kIcon));

Colour TileColour(char c) {
  return c == '#' ? RGB(246, 246, 246) : RGB(195, 195, 195);
}

Colour IconColour(char c) {
  // The corner letter 'o' has no case and takes the default: it is painted grey, not left
  // transparent.
  switch (c) {
    case 'k': return RGB(0, 0, 0);
    case 'w': return RGB(255, 255, 255);
    case 'g': return RGB(128, 128, 128);
    default: return RGB(192, 192, 192);  // the light grey a title bar commonly has
  }
}

template <size_t N, typename ColourOf>
void PaintGrid(Surface& s, const std::array<std::string_view, N>& grid, ColourOf colourOf) {
  for (int y = 0; y < static_cast<int>(N); ++y) {
    for (int x = 0; x < static_cast<int>(N); ++x) {
      // At does no range check, so Contains has to come first.
      if (s.Contains(x, y)) s.At(x, y) = colourOf(grid[y][x]);
    }
  }
}

}  // namespace

void DrawBuiltinBackgroundTile(Surface& strip) {
  // A larger surface keeps its size, and only its top-left 32x32 pixels are painted. If either
  // side is too short, Resize drops the whole content.
  if (strip.width < kTileSize || strip.height < kTileSize) strip.Resize(kTileSize, kTileSize);
  PaintGrid(strip, kBackgroundTile, TileColour);
}

void DrawBuiltinIcon(Surface& icon) {
  // Unlike the background strip, the icon must match exactly, so a larger surface is cut down too.
  if (icon.width != kIconSize || icon.height != kIconSize) icon.Resize(kIconSize, kIconSize);
  PaintGrid(icon, kIcon, IconColour);
}

}  // namespace qv
