// The numbers every part of the program agrees on: the map's tile codes and
// cell size, the limits of a game file, the layout of the tileset sheet, the
// view, the player's poses, the walkers' states and the physics of a game
// without its own. tools/qvassets/rules.py reads the constants from here, so
// keep each on a line of its own.
#pragma once

namespace qv {

// A map cell, a sheet tile and a sprite are all this many pixels square.
constexpr int kTileSize = 32;

// The codes of the map's cells; any other code is a decoration.
enum TileCode : int {
  kTileEmpty = 0,
  kTilePlayerStart = 1,
  kTileWall = 2,
  kTileHazard = 3,
  kTileBouncerStart = 4,
  kTileWalkerStart = 5,
  kTileGoal = 6,
};

// --- the limits of a game file ---
constexpr int kMaxBouncers = 50;   // the sizes of the enemy arrays
constexpr int kMaxWalkers = 100;
constexpr int kMaxMapColumns = 1023;  // the canvas's width in 16-bit arithmetic passes 32767 beyond it
constexpr int kLastStartRow = 1023;   // 0-based; a start cell below it lies past pixel row 32767
constexpr int kCanvasFrame = 4;       // the map canvas's outer size adds a 2-pixel frame on each side
constexpr const char* kNoTuneName = "null.mid";  // in any letter case, like an empty name: no tune

// --- the palette's seven colours, by what each one paints ---
enum PaletteRole : int {
  kColourBand = 0,         // fill of the pause and result bands; the result menu fades in from it
  kColourOutline = 1,      // outline of every text; edge lines of the bands
  kColourText = 2,         // fill of texts and of available menu items
  kColourUnavailable = 3,  // fill of menu items that cannot be chosen
  kColourOn = 4,           // "ON" in the options menu
  kColourOff = 5,          // "OFF" in the options menu
  kColourBackground = 6,   // the back buffer's fill, and the menu cursor dot
};

// --- the tileset sheet ---
// Its top row of tiles holds the sprites and the map's tiles; the row below
// holds each one's mask. The menu pictures lie from y 64.
constexpr int kSpriteY = 0;
constexpr int kMaskY = kTileSize;
constexpr int kBouncerSheetX = 7 * kTileSize;          // 224
constexpr int kWalkerSheetX = 8 * kTileSize;           // 256, then the walker's second frame
constexpr int kStompedWalkerSheetX = 10 * kTileSize;   // 320
// Sheet tiles of the map: empty cells and start cells show the floor tile.
constexpr int kSheetTileFloor = 11;
constexpr int kSheetTileWall = 12;
constexpr int kSheetTileHazard = 13;
constexpr int kSheetTileGoal = 14;
constexpr int kDecorationTileOffset = 5;  // a decoration shows sheet tile code + 5
// The menu strip takes the floor tile beside the built-in background tile.
constexpr int kStripSheetX = kSheetTileFloor * kTileSize;
// The 224x224 pictures behind the text-style menus.
constexpr int kMenuPictureY = 2 * kTileSize;  // 64
constexpr int kTitlePictureX = 0;
constexpr int kOptionsPictureX = 224;

// --- the view ---
constexpr int kViewSize = 224;     // the back buffer and the window, square
constexpr int kPlayerViewPos = 96; // the player's box is drawn at (96, 96) of the view

// --- the player's sprite ---
// Its frame is pose + facing, plus one in the second half of a walking step.
enum Facing : int { kFacingLeft = 0, kFacingRight = 3 };
enum Pose : int { kPoseGround = 0, kPoseAir = 2 };
constexpr int kPlayerFrameDefeated = 6;

// --- walkers ---
enum WalkerState : int { kWalkerGone = 0, kWalkerActive = 1, kWalkerStomped = 2 };

// --- physics of a game file without its own values ---
constexpr int kDefaultMaxRunSpeed = 4;
constexpr int kDefaultMaxFallSpeed = 10;
constexpr int kDefaultJumpSpeed = 15;
constexpr int kDefaultStompBounce = 10;

}  // namespace qv
