// SIGTERM, SIGINT and SIGHUP as requests to end the program, kept until the
// program can act on them: a signal that comes while a dialog is up is not lost.
#pragma once

namespace qv {

// Catches the three signals from now on; one the program was started to ignore stays ignored.
void CatchStopSignals();

// True when a stop signal has come since the last call.
bool TakeStopRequest();

}  // namespace qv
