// Start-up, the frame loop and shutdown.
#pragma once

#include "core/game.h"

namespace qv {

void Main(Game& game);                    // the whole run
void Form_Unload(Game& game, int& cancel);  // the window's unload event
void WriteConfigurationAtClose(Game& game);  // the configuration write of the close, silent on failure
bool RunTurn(Game& game);                 // one turn of the frame loop; false once the program ends
// The screen routine `mode` picks, run so that a failure ends it for this turn only.
void RunModeScreen(Game& game);
void PresentFrame(Game& game);
// The start values of the record and surfaces (steps 3-8 of start-up).
void SetStartValues(Game& game);

}  // namespace qv
