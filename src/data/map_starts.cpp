#include "data/map_starts.h"

#include "core/rules.h"

namespace qv {

void ClearStarts(GameGlobals& g) {
  g.bouncerLast = -1;
  g.walkerLast = -1;
  for (Integer& alive : g.bouncerAlive) alive = 0;
  for (Integer& state : g.walkerState) state = kWalkerGone;
}

void RecordStart(GameGlobals& g, int code, long long row, int col) {
  switch (code) {
    case kTilePlayerStart:
      g.startX = col * kTileSize;
      g.startY = row * kTileSize;
      break;
    case kTileBouncerStart:
      g.bouncerLast += 1;
      g.bouncerAlive[g.bouncerLast] = 1;
      g.bouncerStartX[g.bouncerLast] = col * kTileSize;
      g.bouncerStartY[g.bouncerLast] = row * kTileSize;
      break;
    case kTileWalkerStart:
      // Differs #31: its start is a Single and would fit, but its stage position is an Integer: refused as the others are.
      if (row > kLastStartRow) Fail(kErrOverflow);
      g.walkerLast += 1;
      g.walkerState[g.walkerLast] = kWalkerActive;
      g.walkerStartX[g.walkerLast] = static_cast<Single>(col) * kTileSize;
      g.walkerStartY[g.walkerLast] = static_cast<Single>(row) * kTileSize;
      break;
    default: break;
  }
}

}  // namespace qv
