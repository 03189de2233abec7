// The drawing routines the screens and the loader call.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

void DrawView(Game& game);                                   // 224x224 of the map canvas around the player
void DrawMapTile(Game& game, int tileIndex, int col, int row);  // record a cell's tile on the map canvas
void DrawSkinRect(Game& game, int slot);                     // copy skinRects[slot] from the sheet
void DrawSprite(Game& game, int x, int y, int spriteX, int spriteY, int maskX, int maskY);
void DrawActors(Game& game);                                 // walkers, bouncers, then the player
void PrintText(Game& game, int x, int y, int size, Colour colour, const std::string& text);
void DrawOutlinedText(Game& game, int x, int y, int size, Colour outline, Colour fill, const std::string& text);
Colour BlendColor(Colour a, Colour b, int step);            // a and b mixed in fifteenths
// A band across the back buffer: the band colour over rows top..bottom-1, outline-coloured edge lines on rows
// top-1 and bottom.
void DrawBand(Game& game, int top, int bottom);

// Platform-free drawing of the built-in art.
void DrawBuiltinBackgroundTile(Surface& strip);  // 32x32 at (0,0)
void DrawBuiltinIcon(Surface& icon);             // 16x16

}  // namespace qv
