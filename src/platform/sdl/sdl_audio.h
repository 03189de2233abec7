// Sound through one SDL audio device (SdlEffectDevice): one effect voice mixed with the tune,
// which FluidSynth renders in the audio callback from our own MIDI sequencer.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

namespace qv {

class SdlAudio {
 public:
  // Effects and tunes are read through `files`, which must outlive this.
  explicit SdlAudio(Files& files);
  ~SdlAudio();
  // Opens the audio device (no device: everything stays silent, lengths and
  // positions still run) and starts loading the SoundFont in the background.
  void Start();
  void SetReportFailures(bool on);  // unplayable files reported on standard error
  bool SoundFontLoaded();           // the synthesiser is ready (tunes are heard from now on)

  void PlayEffect(const std::string& path);  // asynchronous; cuts off the effect playing
  // PlayEffect in two steps: the file is decoded now and starts (cutting off the
  // effect playing) at StartRequestedEffect; of several requests the last wins.
  void RequestEffect(const std::string& path);
  void StartRequestedEffect();
  bool MusicOpen(const std::string& path);
  void MusicSeekToStart();
  void MusicPlay();
  void MusicPause();
  void MusicStop();
  void MusicClose();
  long MusicLengthMs();
  long MusicPositionMs();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv
