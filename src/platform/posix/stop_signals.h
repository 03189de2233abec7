// SIGTERM, SIGINT and SIGHUP as requests to end the program, kept until the
// program can act on them: a signal that comes while a dialog is up is not lost.
#pragma once

namespace qv {

// Catches the three signals from now on; one the program was started to ignore stays ignored.
void CatchStopSignals();

enum class StopRequest { None, Close, HangUp };

// The stop signals come since the last call: HangUp when SIGHUP was among
// them (the terminal or the session went away), else Close for SIGTERM or
// SIGINT, None when none came.
StopRequest TakeStopRequest();

}  // namespace qv
