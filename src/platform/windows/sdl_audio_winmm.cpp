// SdlAudio on Windows: effects on the SDL audio device (WASAPI or DirectSound),
// the tune on the system's General MIDI synthesiser through the Windows MIDI
// output, timed by our own MIDI reader as on the desktop.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/common/effects.h"
#include "platform/windows/midi_player.h"
#include "platform/windows/winmm_output.h"

namespace qv {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;

}  // namespace

// Two sets of effect state: `requested` belongs to the calling thread and needs no lock, while
// `effect` and `effectFrame` are read and moved on by the audio callback and are touched only
// under `lock`.
struct SdlAudio::Impl {
  explicit Impl(Files& f) : files(f) {}
  Files& files;
  bool started = false;
  bool sdlAudioInitialised = false;
  SDL_AudioDeviceID device = 0;
  int rate = kRate;
  bool reportFailures = false;
  EffectCache effects;
  std::shared_ptr<const EffectClip> requested;
  bool effectRequested = false;
  std::unique_ptr<MidiPlayer> music;  // made at start: the MIDI output opens with it

  std::mutex lock;  // shared with the audio callback
  std::shared_ptr<const EffectClip> effect;
  size_t effectFrame = 0;

  ~Impl() {
    // The player goes first, which silences the output and joins its thread. Closing the device
    // ends the callbacks before the lock and the clip they use are destroyed, and the subsystem
    // must outlast its device.
    music.reset();
    if (device) SDL_CloseAudioDevice(device);
    if (sdlAudioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Made on first use, so a music call that comes before Start works too.
  MidiPlayer& Music() {
    if (!music) music = std::make_unique<MidiPlayer>(files, OpenWinmmOutput(), WinmmClockMs);
    return *music;
  }

  void Report(const std::string& path, const char* why) {
    if (reportFailures) std::fprintf(stderr, "sound file could not be played: %s (%s)\n", path.c_str(), why);
  }

  void OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    sdlAudioInitialised = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = &Impl::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // With no changes allowed, SDL converts to the hardware's format itself and the callback can
    // rely on stereo floats. On failure `device` stays 0: effects are then ignored, but the tune
    // still plays, as it does not go through SDL.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device) rate = have.freq;
  }

  static void Callback(void* user, Uint8* stream, int bytes) {
    Impl& self = *static_cast<Impl*>(user);
    float* out = reinterpret_cast<float*>(stream);
    const size_t samples = static_cast<size_t>(bytes) / sizeof(float);
    // SDL leaves the buffer's old contents in place, so whatever the clip does not cover must be
    // made silent here.
    std::fill(out, out + samples, 0.0f);
    std::lock_guard<std::mutex> guard(self.lock);
    if (!self.effect) return;
    // Counted in samples, two to a frame. A clip of 3000 samples and a buffer of 2048: the first
    // call copies 2048 and moves to frame 1024, the second copies the remaining 952, reaches frame
    // 1500 and drops the clip.
    const size_t n = std::min(samples, self.effect->size() - self.effectFrame * kChannels);
    const float* from = self.effect->data() + self.effectFrame * kChannels;
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(from[i], -1.0f, 1.0f);
    self.effectFrame += n / kChannels;
    if (self.effectFrame * kChannels >= self.effect->size()) self.effect.reset();
  }
};

SdlAudio::SdlAudio(Files& files) : impl_(std::make_unique<Impl>(files)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
SdlAudio::~SdlAudio() = default;

void SdlAudio::Start() {
  Impl& a = *impl_;
  if (a.started) return;
  a.started = true;
  a.OpenDevice();
  a.Music();
  if (a.device) SDL_PauseAudioDevice(a.device, 0);
}

void SdlAudio::SetReportFailures(bool on) { impl_->reportFailures = on; }

// The system's synthesiser needs nothing loaded.
bool SdlAudio::SoundFontLoaded() { return true; }

void SdlAudio::PlayEffect(const std::string& path) {
  RequestEffect(path);
  StartRequestedEffect();
}

// Fetches the clip ahead of time, at the device's rate, so that StartRequestedEffect has only a
// pointer to exchange. A second request before the start replaces the first.
void SdlAudio::RequestEffect(const std::string& path) {
  Impl& a = *impl_;
  if (!a.device) return;
  std::string why;
  a.requested = a.effects.Get(a.files, path, a.rate, why);
  if (!a.requested) a.Report(path, why.c_str());
  a.effectRequested = true;
}

void SdlAudio::StartRequestedEffect() {
  Impl& a = *impl_;
  if (!a.effectRequested) return;
  a.effectRequested = false;
  // An unplayable file still cuts off the effect playing, as a new request does.
  std::shared_ptr<const EffectClip> clip = std::move(a.requested);
  std::lock_guard<std::mutex> guard(a.lock);
  // The old clip ends up in `clip`, which is declared before the guard and so released after the
  // unlock: the audio callback never waits for its memory to be freed.
  a.effect.swap(clip);
  a.effectFrame = 0;
}

bool SdlAudio::MusicOpen(const std::string& path) {
  if (impl_->Music().Open(path)) return true;
  impl_->Report(path, "not a MIDI file that can be read");
  return false;
}
void SdlAudio::MusicSeekToStart() { impl_->Music().SeekToStart(); }
void SdlAudio::MusicPlay() { impl_->Music().Play(); }
void SdlAudio::MusicPause() { impl_->Music().Pause(); }
void SdlAudio::MusicStop() { impl_->Music().Stop(); }
void SdlAudio::MusicClose() { impl_->Music().Close(); }
long SdlAudio::MusicLengthMs() { return impl_->Music().LengthMs(); }
long SdlAudio::MusicPositionMs() { return impl_->Music().PositionMs(); }

}  // namespace qv
