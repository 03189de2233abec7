// The system's General MIDI synthesiser through the Windows multimedia calls.
#pragma once

#include <memory>

#include "platform/windows/midi_player.h"

namespace qv {

// The default MIDI output (the MIDI mapper); null when the system has none.
std::unique_ptr<MidiOutput> OpenWinmmOutput();

// Milliseconds of the system's high-resolution clock.
double WinmmClockMs();

}  // namespace qv
