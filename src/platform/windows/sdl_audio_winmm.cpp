// SdlAudio on Windows: effects on the SDL audio device (WASAPI or DirectSound),
// the tune on the system's General MIDI synthesiser through the Windows MIDI
// output, timed by our own MIDI reader as on the desktop.
#include "platform/sdl/sdl_audio.h"

#include <memory>

#include "platform/sdl/sdl_effect_device.h"
#include "platform/windows/midi_player.h"
#include "platform/windows/winmm_output.h"

namespace qv {

struct SdlAudio::Impl {
  explicit Impl(Files& f) : files(f), device(f) {}
  Files& files;
  SdlEffectDevice device;  // effects only: the tune is not mixed here
  bool started = false;
  std::unique_ptr<MidiPlayer> music;  // made at start: the MIDI output opens with it

  ~Impl() {
    music.reset();
    device.Close();
  }

  MidiPlayer& Music() {
    if (!music) music = std::make_unique<MidiPlayer>(files, OpenWinmmOutput(), WinmmClockMs);
    return *music;
  }
};

SdlAudio::SdlAudio(Files& files) : impl_(std::make_unique<Impl>(files)) {}
SdlAudio::~SdlAudio() = default;

void SdlAudio::Start() {
  Impl& a = *impl_;
  if (a.started) return;
  a.started = true;
  a.device.Open(nullptr);
  a.Music();
  a.device.Resume();
}

void SdlAudio::SetReportFailures(bool on) { impl_->device.SetReportFailures(on); }

// The system's synthesiser needs nothing loaded.
bool SdlAudio::SoundFontLoaded() { return true; }

void SdlAudio::PlayEffect(const std::string& path) {
  RequestEffect(path);
  StartRequestedEffect();
}

void SdlAudio::RequestEffect(const std::string& path) { impl_->device.RequestEffect(path); }
void SdlAudio::StartRequestedEffect() { impl_->device.StartRequestedEffect(); }

bool SdlAudio::MusicOpen(const std::string& path) {
  if (impl_->Music().Open(path)) return true;
  impl_->device.Report(path, "not a MIDI file that can be read");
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
