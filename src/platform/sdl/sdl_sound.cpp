/*
 * Puts off starting the audio device until playback is wanted or Open is called; the two file
 * checks work through `files_` without it.
 */
#include "platform/sdl/sdl_sound.h"

#include "platform/common/sound_check.h"

namespace qv {

SdlSound::~SdlSound() = default;

SdlAudio& SdlSound::Audio() {
  if (beforeUse) beforeUse();
  // `beforeUse` may have called Open already; `opened_` then makes this call do nothing.
  Open();
  return *audio_;
}

void SdlSound::Open() {
  if (opened_ || !audio_) return;
  opened_ = true;
  audio_->Start();
}

void SdlSound::StartRequestedEffect() {
  // Nothing can be waiting before the device was first used.
  if (audio_ && opened_) audio_->StartRequestedEffect();
}

bool SdlSound::CanPlayEffect(const std::string& path) { return EffectFileDecodes(files_, path); }
bool SdlSound::CanOpenTune(const std::string& path) { return TuneFileParses(files_, path); }

}  // namespace qv
