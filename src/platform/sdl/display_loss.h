// What the program does when its X display goes away under it.
#pragma once

#include <functional>

namespace qv {

// From now on, a lost connection to the X display runs `lastChance` and ends
// the process with status 0, as a close would; Xlib itself would end it with 1
// and nothing saved. Called again after a toolkit that installs its own handler.
void WatchX11Display(std::function<void()> lastChance);
// What else must be kept when the display is lost, after the last chance, and
// the status to end with instead of 0 (a recorded session cut short says so).
void AfterDisplayLoss(std::function<int()> then);
void WatchX11DisplayAgain();

}  // namespace qv
