// The sound part of the SDL platforms: effects and tunes on one SDL audio
// device. An effect starts when the frame that asked for it is shown, so of
// two in one frame only the second is heard.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sound.h"

namespace qv {

class SdlSound : public Sound {
 public:
  // Reads effects and tunes through `files`, which must outlive this.
  explicit SdlSound(Files& files) : files_(files), audio_(std::make_unique<SdlAudio>(files)) {}
  ~SdlSound() override;

  std::function<void()> beforeUse;  // starts the platform that owns the device, when set
  void Open();                      // opens the device, once
  void StartRequestedEffect();      // the effect the frame asked for starts now
  void SetReportFailures(bool on) { audio_->SetReportFailures(on); }
  void Shut() { audio_.reset(); }   // before SDL itself shuts down

  void PlayEffect(const std::string& path) override { Audio().RequestEffect(path); }
  bool MusicOpen(const std::string& path) override { return Audio().MusicOpen(path); }
  void MusicSeekToStart() override { Audio().MusicSeekToStart(); }
  void MusicPlay() override { Audio().MusicPlay(); }
  void MusicPause() override { Audio().MusicPause(); }
  void MusicStop() override { Audio().MusicStop(); }
  void MusicClose() override { Audio().MusicClose(); }
  long MusicLengthMs() override { return Audio().MusicLengthMs(); }
  long MusicPositionMs() override { return Audio().MusicPositionMs(); }
  bool CanPlayEffect(const std::string& path) override;
  bool CanOpenTune(const std::string& path) override;

 private:
  SdlAudio& Audio();

  Files& files_;
  std::unique_ptr<SdlAudio> audio_;
  bool opened_ = false;
};

}  // namespace qv
