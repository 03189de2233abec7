/*
 * Overwrites all seven palette entries and no other field, so no earlier colour survives a call.
 */
#include "core/game_globals.h"

namespace qv {

void SetDefaultPalette(GameGlobals& g) {
  g.palette[kColourBand] = RGB(255, 255, 255);
  g.palette[kColourOutline] = RGB(0, 0, 0);
  g.palette[kColourText] = RGB(255, 255, 255);
  g.palette[kColourUnavailable] = RGB(128, 128, 128);
  // Red sits in the low byte: this stores 0x000000FF, the blue below 0x00FF0000.
  g.palette[kColourOn] = RGB(255, 0, 0);
  g.palette[kColourOff] = RGB(0, 0, 255);
  g.palette[kColourBackground] = RGB(100, 100, 100);
}

}  // namespace qv
