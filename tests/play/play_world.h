// Small worlds for the play tests: a map from strings such as "2222/2002/2222"
// (one digit per cell, rows separated by '/'), set up as the loader leaves it.
#pragma once

#include <string>

#include "core/keys.h"
#include "support/test_game.h"

namespace playtest {

// Virtual-key codes of the default bindings.
using qv::kVkSpace, qv::kVkLeft, qv::kVkRight, qv::kVkDown, qv::kVkQ, qv::kVkR;

// The bindings, physics values and switches of a game file without extension.
void SetPlayDefaults(qv::GameGlobals& g);

// Replaces the map: cells, bounds, canvas size and the starts, recorded as the loader records them.
void BuildMap(qv::Game& game, const std::string& rows);

// A game on the headless platform with a map and the defaults.
struct World : qvtest::TestGame {
  explicit World(const std::string& rows, qv::HeadlessScript script = {});
  void Place(int x, int y);  // the player at rest at (x, y), standing on whatever is below
};

// One frame of the player alone, in the play order, then the frame is counted.
void StepPlayer(qv::Game& game);

}  // namespace playtest
