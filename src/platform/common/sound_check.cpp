#include "platform/common/sound_check.h"

#include <SDL.h>

#include "platform/common/midi.h"

namespace qv {

namespace {

constexpr size_t kMaxSoundBytes = 64u << 20;  // no effect or tune of the games is near this

}  // namespace

bool EffectFileDecodes(Files& files, const std::string& path) {
  std::string bytes;
  if (files.ReadFile(path, kMaxSoundBytes, bytes) != 0) return false;
  // SDL's WAV reader needs no initialised subsystem and no device.
  SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!in) return false;
  SDL_AudioSpec spec;
  Uint8* samples = nullptr;
  Uint32 length = 0;
  const bool decoded = SDL_LoadWAV_RW(in, 1, &spec, &samples, &length) != nullptr;
  if (decoded) SDL_FreeWAV(samples);
  return decoded;
}

bool TuneFileParses(Files& files, const std::string& path) {
  std::string bytes;
  if (files.ReadFile(path, kMaxSoundBytes, bytes) != 0) return false;
  MidiSong song;
  return ParseMidi(bytes, song);
}

}  // namespace qv
