/*
 * Writes all seven palette entries in place; start-up then takes entry 6 as the back buffer's fill
 * colour.
 */
#include "core/game_globals.h"

namespace qv {

void SetDefaultPalette(GameGlobals& g) {
  g.palette[0] = RGB(255, 255, 255);
  g.palette[1] = RGB(0, 0, 0);
  g.palette[2] = RGB(255, 255, 255);
  g.palette[3] = RGB(128, 128, 128);
  g.palette[4] = RGB(255, 0, 0);
  g.palette[5] = RGB(0, 0, 255);
  g.palette[6] = RGB(100, 100, 100);
}

}  // namespace qv
