#include "platform/common/sound_check.h"

#include <new>

#include "platform/common/effects.h"
#include "platform/common/midi.h"

namespace qv {

namespace {

constexpr int kCheckRate = 44100;  // any device rate answers whether the file plays

}  // namespace

// The same reads and decodes, with the same limits, that the platforms play them with.
bool EffectFileDecodes(Files& files, const std::string& path) {
  try {
    std::string bytes, why;
    if (files.ReadFile(path, kMaxEffectFileBytes, bytes) != 0) return false;
    return DecodeEffect(bytes, kCheckRate, why) != nullptr;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TuneFileParses(Files& files, const std::string& path) {
  MidiSong song;
  return ReadMidiFile(files, path, song);
}

}  // namespace qv
