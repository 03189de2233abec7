// The SDL audio device and its one effect voice: float stereo at the device's
// rate, the effect mixed over what a tune's synthesiser renders in the callback.
// Each platform's SdlAudio adds only its tune.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/common/effects.h"
#include "platform/files.h"

namespace qv {

class SdlEffectDevice {
 public:
  static constexpr int kChannels = 2;
  // Fills `frames` interleaved stereo frames; called on the audio thread.
  using TuneRenderer = std::function<void(float* out, int frames)>;

  // Effects are read through `files`, which must outlive this.
  explicit SdlEffectDevice(Files& files);
  ~SdlEffectDevice();
  SdlEffectDevice(const SdlEffectDevice&) = delete;
  SdlEffectDevice& operator=(const SdlEffectDevice&) = delete;

  // Opens the device, paused (no device: effects stay silent); `tune`, if any,
  // renders under the effect until Close.
  void Open(TuneRenderer tune);
  void Resume();
  void Close();  // the callback has returned for good when this does
  bool open() const { return device_ != 0; }
  int rate() const { return rate_; }

  void SetReportFailures(bool on) { reportFailures_ = on; }
  void Report(const std::string& path, const char* why) const;  // on standard error, when asked for

  // The file is decoded now and starts (cutting off the effect playing) at
  // StartRequestedEffect; of several requests the last wins.
  void RequestEffect(const std::string& path);
  void StartRequestedEffect();

 private:
  static void Callback(void* user, Uint8* stream, int bytes);
  void MixEffect(float* out, int frames);

  Files& files_;
  bool sdlAudioInitialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  TuneRenderer tune_;

  // Game thread only.
  bool reportFailures_ = false;
  EffectCache effects_;
  std::shared_ptr<const EffectClip> requested_;  // decoded, waiting for StartRequestedEffect
  bool effectRequested_ = false;

  // Shared with the audio callback: guarded by `lock_`.
  std::mutex lock_;
  std::shared_ptr<const EffectClip> effect_;
  size_t effectFrame_ = 0;
};

}  // namespace qv
