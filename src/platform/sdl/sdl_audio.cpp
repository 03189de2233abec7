#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/escaped_text.h"
#include "platform/common/effects.h"
#include "platform/common/midi.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr const char* kSoundFontPath = "/usr/share/sounds/sf2/default-GM.sf2";

}  // namespace

struct SdlAudio::Impl {
  explicit Impl(Files& f) : files(f) {}
  Files& files;

  // Set up by Start, then only read.
  bool started = false;
  bool sdlAudioInitialised = false;
  SDL_AudioDeviceID device = 0;
  int rate = kRate;
  std::thread soundFontLoader;

  // Game thread only.
  bool reportFailures = false;
  EffectCache effects;
  std::shared_ptr<const EffectClip> requested;  // decoded, waiting for StartRequestedEffect
  bool effectRequested = false;
  long lengthMs = 0;

  // Shared with the audio callback and the SoundFont loader: guarded by `lock`.
  std::mutex lock;
  std::shared_ptr<const EffectClip> effect;
  size_t effectFrame = 0;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;  // null until the SoundFont has loaded
  MidiSong song;
  std::vector<uint64_t> eventFrames;  // the frame at which each event of the song is due
  size_t nextEvent = 0;
  bool musicOpen = false;
  bool playing = false;
  uint64_t framesPlayed = 0;  // the position
  uint64_t endFrame = 0;      // the position at which the tune has played its length
  // Without a device nothing renders, so the position follows the clock.
  uint64_t clockStartTicks = 0;
  uint64_t clockStartFrame = 0;

  ~Impl() {
    if (soundFontLoader.joinable()) soundFontLoader.join();
    if (device) SDL_CloseAudioDevice(device);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    if (sdlAudioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Report(const std::string& path, const char* why) {
    if (reportFailures)
      std::fprintf(stderr, "sound file could not be played: %s (%s)\n", EscapedText(path).c_str(),
                   EscapedText(why).c_str());
  }

  // --- start-up ---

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
    // No allowed changes: SDL converts to the hardware for us, so the mix is
    // always float stereo at our rate.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device) rate = have.freq;
  }

  void LoadSoundFont() {
    std::error_code ec;
    if (!fs::exists(kSoundFontPath, ec)) return;
    fluid_settings_t* newSettings = new_fluid_settings();
    if (!newSettings) return;
    fluid_settings_setnum(newSettings, "synth.sample-rate", rate);
    // Samples are read from the file as notes need them: the title never plays
    // a tune, and a large SoundFont loaded whole takes over a hundred megabytes.
    fluid_settings_setint(newSettings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* newSynth = new_fluid_synth(newSettings);
    if (!newSynth || fluid_synth_sfload(newSynth, kSoundFontPath, 1) == FLUID_FAILED) {
      if (newSynth) delete_fluid_synth(newSynth);
      delete_fluid_settings(newSettings);
      return;
    }
    std::lock_guard<std::mutex> guard(lock);
    settings = newSettings;
    synth = newSynth;
    ChaseControllers();
  }

  // A synthesiser that arrives in mid-tune first hears the programs and
  // controllers the tune has set so far; notes already begun stay unheard.
  void ChaseControllers() {
    for (size_t i = 0; i < nextEvent && i < song.events.size(); ++i) {
      uint8_t kind = song.events[i].status & 0xF0;
      if (kind != 0x80 && kind != 0x90 && kind != 0xA0) Send(song.events[i]);
    }
  }

  // --- effects ---

  std::shared_ptr<const EffectClip> ClipFor(const std::string& path) {
    std::string why;
    std::shared_ptr<const EffectClip> clip = effects.Get(files, path, rate, why);
    if (!clip) Report(path, why.c_str());
    return clip;
  }

  // --- music, called with `lock` held ---

  void Send(const MidiEvent& e) {
    if (!synth) return;
    int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80: fluid_synth_noteoff(synth, channel, e.data1); break;
      case 0x90:
        if (e.data2 == 0) fluid_synth_noteoff(synth, channel, e.data1);
        else fluid_synth_noteon(synth, channel, e.data1, e.data2);
        break;
      case 0xA0: fluid_synth_key_pressure(synth, channel, e.data1, e.data2); break;
      case 0xB0: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
      case 0xC0: fluid_synth_program_change(synth, channel, e.data1); break;
      case 0xD0: fluid_synth_channel_pressure(synth, channel, e.data1); break;
      case 0xE0: fluid_synth_pitch_bend(synth, channel, e.data1 | (e.data2 << 7)); break;
      case 0xF0:
        // Only whole messages: split sysex packets (0xF7 continuations) are rare and skipped.
        if (e.status == 0xF0 && e.sysex.size() >= 2 && e.sysex.back() == 0xF7)
          fluid_synth_sysex(synth, reinterpret_cast<const char*>(e.sysex.data()), static_cast<int>(e.sysex.size() - 1),
                            nullptr, nullptr, nullptr, 0);
        break;
    }
  }

  void SilenceNotes() {
    if (synth) fluid_synth_all_sounds_off(synth, -1);
  }

  // Without a device the callback never runs: move the position by the clock.
  void FollowClock() {
    if (device || !playing) return;
    uint64_t elapsed = SDL_GetTicks64() - clockStartTicks;
    framesPlayed = std::min(endFrame, clockStartFrame + elapsed * static_cast<uint64_t>(rate) / 1000);
    if (framesPlayed >= endFrame) playing = false;
  }

  void SendDueEvents() {
    while (nextEvent < song.events.size() && eventFrames[nextEvent] <= framesPlayed) Send(song.events[nextEvent++]);
  }

  void RenderSynth(float* out, int frames) {
    bool sounding = synth && (playing || fluid_synth_get_active_voice_count(synth) > 0);
    if (!sounding) {
      std::fill(out, out + frames * kChannels, 0.0f);
      return;
    }
    fluid_synth_write_float(synth, frames, out, 0, kChannels, out, 1, kChannels);
  }

  // Renders in pieces between events, so every event starts at its own frame.
  void RenderMusic(float* out, int frames) {
    int done = 0;
    while (done < frames) {
      int piece = frames - done;
      if (playing) {
        SendDueEvents();
        if (framesPlayed >= endFrame) {
          playing = false;  // the tune stands at its end until it is sought back
          if (synth) fluid_synth_all_notes_off(synth, -1);
          continue;
        }
        uint64_t next = endFrame;
        if (nextEvent < eventFrames.size()) next = std::min(next, eventFrames[nextEvent]);
        piece = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(piece), next - framesPlayed));
      }
      RenderSynth(out + done * kChannels, piece);
      if (playing) framesPlayed += static_cast<uint64_t>(piece);
      done += piece;
    }
  }

  void MixEffect(float* out, int frames) {
    if (!effect) return;
    size_t samples = std::min(static_cast<size_t>(frames) * kChannels, effect->size() - effectFrame * kChannels);
    const float* from = effect->data() + effectFrame * kChannels;
    for (size_t i = 0; i < samples; ++i) out[i] += from[i];
    effectFrame += samples / kChannels;
    if (effectFrame * kChannels >= effect->size()) effect.reset();
  }

  static void Callback(void* user, Uint8* stream, int bytes) {
    Impl& self = *static_cast<Impl*>(user);
    float* out = reinterpret_cast<float*>(stream);
    int frames = bytes / static_cast<int>(sizeof(float) * kChannels);
    std::lock_guard<std::mutex> guard(self.lock);
    self.RenderMusic(out, frames);
    self.MixEffect(out, frames);
    for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }
};

SdlAudio::SdlAudio(Files& files) : impl_(std::make_unique<Impl>(files)) {}
SdlAudio::~SdlAudio() = default;

void SdlAudio::Start() {
  Impl& a = *impl_;
  if (a.started) return;
  a.started = true;
  a.OpenDevice();
  if (!a.device) return;  // silent: no SoundFont needed
  a.soundFontLoader = std::thread([&a] { a.LoadSoundFont(); });
  SDL_PauseAudioDevice(a.device, 0);
}

void SdlAudio::SetReportFailures(bool on) { impl_->reportFailures = on; }

bool SdlAudio::SoundFontLoaded() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->synth != nullptr;
}

void SdlAudio::PlayEffect(const std::string& path) {
  RequestEffect(path);
  StartRequestedEffect();
}

void SdlAudio::RequestEffect(const std::string& path) {
  Impl& a = *impl_;
  if (!a.device) return;
  a.requested = a.ClipFor(path);
  a.effectRequested = true;
}

void SdlAudio::StartRequestedEffect() {
  Impl& a = *impl_;
  if (!a.effectRequested) return;
  a.effectRequested = false;
  // Differs #11: an unplayable file is silent; it still cuts off the effect playing, as a new request does.
  std::shared_ptr<const EffectClip> clip = std::move(a.requested);
  std::lock_guard<std::mutex> guard(a.lock);
  a.effect.swap(clip);
  a.effectFrame = 0;
}

bool SdlAudio::MusicOpen(const std::string& path) {
  Impl& a = *impl_;
  MusicClose();
  MidiSong song;
  std::string error;
  if (!ReadMidiFile(a.files, path, song, &error)) {
    a.Report(path, error.c_str());
    return false;
  }
  long length = MidiLengthMs(song);
  // The end is the first frame whose whole-millisecond position is the length.
  uint64_t end = (static_cast<uint64_t>(length) * static_cast<uint64_t>(a.rate) + 999) / 1000;
  std::vector<uint64_t> frames;
  frames.reserve(song.events.size());
  for (const MidiEvent& e : song.events) {
    double frame = e.timeMs * a.rate / 1000.0 + 0.5;
    // Events past the end are never reached; capping them keeps the conversion in range.
    frames.push_back(frame <= static_cast<double>(end) ? static_cast<uint64_t>(frame) : end + 1);
  }

  std::lock_guard<std::mutex> guard(a.lock);
  a.song = std::move(song);
  a.eventFrames = std::move(frames);
  a.endFrame = end;
  a.nextEvent = 0;
  a.framesPlayed = 0;
  a.playing = false;
  a.musicOpen = true;
  a.lengthMs = length;
  if (a.synth) fluid_synth_system_reset(a.synth);
  return true;
}

// Seeking stops playback; the next play starts the tune afresh.
void SdlAudio::MusicSeekToStart() {
  Impl& a = *impl_;
  std::lock_guard<std::mutex> guard(a.lock);
  if (!a.musicOpen) return;
  a.playing = false;
  a.framesPlayed = 0;
  a.nextEvent = 0;
  a.SilenceNotes();
  if (a.synth) fluid_synth_system_reset(a.synth);
}

void SdlAudio::MusicPlay() {
  Impl& a = *impl_;
  std::lock_guard<std::mutex> guard(a.lock);
  if (!a.musicOpen || a.playing || a.framesPlayed >= a.endFrame) return;
  a.playing = true;
  a.clockStartTicks = SDL_GetTicks64();
  a.clockStartFrame = a.framesPlayed;
}

void SdlAudio::MusicPause() {
  Impl& a = *impl_;
  std::lock_guard<std::mutex> guard(a.lock);
  a.FollowClock();
  a.playing = false;
  a.SilenceNotes();
}

void SdlAudio::MusicStop() { MusicPause(); }

void SdlAudio::MusicClose() {
  Impl& a = *impl_;
  MidiSong old;
  {
    std::lock_guard<std::mutex> guard(a.lock);
    a.SilenceNotes();
    std::swap(old, a.song);
    a.eventFrames.clear();
    a.nextEvent = 0;
    a.playing = false;
    a.musicOpen = false;
    a.framesPlayed = 0;
    a.endFrame = 0;
  }
  a.lengthMs = 0;
}

long SdlAudio::MusicLengthMs() { return impl_->lengthMs; }

long SdlAudio::MusicPositionMs() {
  Impl& a = *impl_;
  std::lock_guard<std::mutex> guard(a.lock);
  a.FollowClock();
  return static_cast<long>(a.framesPlayed * 1000 / static_cast<uint64_t>(a.rate));
}

}  // namespace qv
