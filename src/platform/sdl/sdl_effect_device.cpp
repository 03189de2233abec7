/*
 * Plays one effect at a time over an optional tune through an SDL audio device. RequestEffect
 * fetches the clip on the caller's thread, StartRequestedEffect hands it over under lock_, and the
 * audio callback mixes it in until it runs out. Open leaves the device paused, so nothing is heard
 * before Resume.
 */
#include "platform/sdl/sdl_effect_device.h"

#include <algorithm>
#include <cstdio>

#include "core/escaped_text.h"

namespace qv {

namespace {

constexpr int kBufferFrames = 1024;

}  // namespace

SdlEffectDevice::SdlEffectDevice(Files& files) : files_(files) {}

SdlEffectDevice::~SdlEffectDevice() { Close(); }

void SdlEffectDevice::Open(TuneRenderer tune) {
  if (sdlAudioInitialised_ || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  sdlAudioInitialised_ = true;
  // Set before the device exists, because the callback reads tune_ without the lock.
  tune_ = std::move(tune);
  SDL_AudioSpec want{};
  want.freq = rate_;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = &SdlEffectDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to the hardware for us, so the mix is
  // always float stereo at our rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_) rate_ = have.freq;
}

void SdlEffectDevice::Resume() {
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

// Closing the device first ends the callbacks that use this object. The cleared fields make a
// second call, such as the destructor's, do nothing.
void SdlEffectDevice::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (sdlAudioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sdlAudioInitialised_ = false;
}

void SdlEffectDevice::Report(const std::string& path, const char* why) const {
  if (reportFailures_)
    std::fprintf(stderr, "sound file could not be played: %s (%s)\n", EscapedText(path).c_str(),
                 EscapedText(why).c_str());
}

void SdlEffectDevice::RequestEffect(const std::string& path) {
  if (!device_) return;
  std::string why;
  requested_ = effects_.Get(files_, path, rate_, why);
  if (!requested_) Report(path, why.c_str());
  effectRequested_ = true;
}

void SdlEffectDevice::StartRequestedEffect() {
  if (!effectRequested_) return;
  effectRequested_ = false;
  // Differs #11: an unplayable file is silent; it still cuts off the effect playing, as a new request does.
  std::shared_ptr<const EffectClip> clip = std::move(requested_);
  // Declared after clip, the guard is released first, so the old clip is let go outside the lock.
  std::lock_guard<std::mutex> guard(lock_);
  effect_.swap(clip);
  effectFrame_ = 0;
}

void SdlEffectDevice::MixEffect(float* out, int frames) {
  if (!effect_) return;
  // With stereo, a clip of 1500 frames gives 2048 samples to a first callback of 1024 frames and
  // its last 952 to the next. A finished clip is dropped at once, so the subtraction cannot wrap.
  size_t samples = std::min(static_cast<size_t>(frames) * kChannels, effect_->size() - effectFrame_ * kChannels);
  const float* from = effect_->data() + effectFrame_ * kChannels;
  for (size_t i = 0; i < samples; ++i) out[i] += from[i];
  effectFrame_ += samples / kChannels;
  if (effectFrame_ * kChannels >= effect_->size()) effect_.reset();
}

void SdlEffectDevice::Callback(void* user, Uint8* stream, int bytes) {
  SdlEffectDevice& self = *static_cast<SdlEffectDevice*>(user);
  float* out = reinterpret_cast<float*>(stream);
  int frames = bytes / static_cast<int>(sizeof(float) * kChannels);
  // The tune renders before the lock is taken, so a slow one does not hold up
  // StartRequestedEffect.
  if (self.tune_) self.tune_(out, frames);
  else std::fill(out, out + frames * kChannels, 0.0f);
  std::lock_guard<std::mutex> guard(self.lock_);
  self.MixEffect(out, frames);
  for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace qv
