#include "data/map_starts.h"

namespace qv {

namespace {
constexpr int kTile = 32;
}  // namespace

void ClearStarts(GameGlobals& g) {
  g.bouncerLast = -1;
  g.walkerLast = -1;
  for (Integer& alive : g.bouncerAlive) alive = 0;
  for (Integer& state : g.walkerState) state = 0;
}

void RecordStart(GameGlobals& g, int code, long long row, int col) {
  switch (code) {
    case 1:
      g.startX = col * kTile;
      g.startY = row * kTile;
      break;
    case 4:
      g.bouncerLast += 1;
      g.bouncerAlive[g.bouncerLast] = 1;
      g.bouncerStartX[g.bouncerLast] = col * kTile;
      g.bouncerStartY[g.bouncerLast] = row * kTile;
      break;
    case 5:
      g.walkerLast += 1;
      g.walkerState[g.walkerLast] = 1;
      g.walkerStartX[g.walkerLast] = static_cast<Single>(col) * kTile;
      g.walkerStartY[g.walkerLast] = static_cast<Single>(row) * kTile;
      break;
    default: break;
  }
}

}  // namespace qv
