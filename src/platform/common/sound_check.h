// Whether sound files would play, decided from their bytes without a sound device.
#pragma once

#include <string>

#include "platform/files.h"

namespace qv {

// A WAV file that the effect voice can decode.
bool EffectFileDecodes(Files& files, const std::string& path);
// A standard MIDI file that the music device can open.
bool TuneFileParses(Files& files, const std::string& path);

}  // namespace qv
