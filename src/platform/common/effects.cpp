#include "platform/common/effects.h"

#include <SDL.h>
#include <samplerate.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "core/values.h"

namespace qv {

namespace {

constexpr int kChannels = 2;
// Its makers give it a signal-to-noise ratio of 97 dB over 80 % of the file's band; the
// better ones take twice as long on the game thread, where effects are decoded.
constexpr int kConverter = SRC_SINC_FASTEST;

uint32_t Little32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// A RIFF chunk that claims more bytes than the file holds makes the decoder
// allocate the claim before it reads what is there: such claims are cut, in
// a copy in `out`, to what the file holds, which is what the decoder plays
// of them anyway. False when nothing needed cutting.
bool CutClaimsToTheFile(const std::string& file, std::string& out) {
  // The chunks follow the RIFF header, or the bare form type the decoder also takes.
  size_t at = 0;
  if (file.size() >= 12 && file.compare(0, 4, "RIFF") == 0) at = 12;
  else if (file.size() >= 4 && file.compare(0, 4, "WAVE") == 0) at = 4;
  else return false;
  bool cut = false;
  while (file.size() - at >= 8) {
    const size_t there = file.size() - at - 8;
    size_t length = Little32(file, at + 4);
    if (length > there) {
      if (!cut) out = file;
      cut = true;
      length = there;
      for (int i = 0; i < 4; ++i) out[at + 4 + static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    at += 8 + length;
    if (length & 1) ++at;  // chunks are padded to even sizes
    if (at > file.size()) break;
  }
  return cut;
}

std::shared_ptr<const EffectClip> Refused(std::string& why, std::string reason) {
  why = std::move(reason);
  return nullptr;
}

}  // namespace

// The frames an effect of `frames` frames at `from` a second has at `to`: the
// whole effect keeps its length, to the nearest frame.
size_t ResampledFrames(size_t frames, int from, int to) {
  return static_cast<size_t>(
      (static_cast<uint64_t>(frames) * static_cast<uint64_t>(to) + static_cast<uint64_t>(from) / 2) /
      static_cast<uint64_t>(from));
}

// SDL turns the samples into float stereo at the file's own rate, in one
// conversion of the whole file; a band-limited converter then takes them to
// the device's rate, since SDL's own resampler leaves images of the signal
// 20 to 35 dB below it.
std::shared_ptr<const EffectClip> DecodeEffect(const std::string& file, int rate, std::string& why) {
  std::string cut;
  const std::string& bytesRead = CutClaimsToTheFile(file, cut) ? cut : file;
  SDL_AudioSpec spec{};
  Uint8* wav = nullptr;
  Uint32 wavBytes = 0;
  SDL_RWops* source = SDL_RWFromConstMem(bytesRead.data(), static_cast<int>(bytesRead.size()));
  if (!source || !SDL_LoadWAV_RW(source, 1, &spec, &wav, &wavBytes)) return Refused(why, SDL_GetError());
  std::unique_ptr<Uint8, void (*)(Uint8*)> samples(wav, SDL_FreeWAV);
  const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  const Uint32 bytes = frameBytes ? wavBytes / frameBytes * frameBytes : 0;
  if (bytes == 0) return Refused(why, "no samples");
  if (spec.freq <= 0 || rate <= 0) return Refused(why, "no sample rate");
  // Checked before the samples are converted, which for a long sound takes seconds and gigabytes.
  if (bytes / frameBytes > static_cast<uint64_t>(kMaxEffectSeconds) * static_cast<uint64_t>(spec.freq))
    return Refused(why, "longer than " + std::to_string(kMaxEffectSeconds) + " s, the limit for an effect");
  const double ratio = static_cast<double>(rate) / spec.freq;
  if (!src_is_valid_ratio(ratio))
    return Refused(why, "a rate of " + std::to_string(spec.freq) + " Hz, too far from the device's to convert");
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kChannels, spec.freq) < 0)
    return Refused(why, SDL_GetError());
  if (cvt.len_mult < 1 || bytes > static_cast<Uint32>(INT_MAX / cvt.len_mult)) return Refused(why, "too long");
  cvt.len = static_cast<int>(bytes);
  const size_t frames = bytes / frameBytes;
  const size_t outFrames = ResampledFrames(frames, spec.freq, rate);
  std::vector<float> stereo;
  std::shared_ptr<EffectClip> clip;
  try {
    stereo.resize((static_cast<size_t>(cvt.len) * cvt.len_mult + sizeof(float) - 1) / sizeof(float));
    clip = std::make_shared<EffectClip>(outFrames * kChannels);
  } catch (const std::bad_alloc&) {
    return Refused(why, "out of memory");
  }
  std::memcpy(stereo.data(), samples.get(), bytes);
  samples.reset();
  cvt.buf = reinterpret_cast<Uint8*>(stereo.data());
  if (SDL_ConvertAudio(&cvt) != 0) return Refused(why, "cannot convert its samples");
  if (spec.freq == rate) {
    std::copy_n(stereo.begin(), std::min(stereo.size(), clip->size()), clip->begin());
    return clip;
  }
  SRC_DATA data{};
  data.data_in = stereo.data();
  data.input_frames = static_cast<long>(frames);
  data.data_out = clip->data();
  data.output_frames = static_cast<long>(outFrames);
  data.src_ratio = ratio;
  if (int error = src_simple(&data, kConverter, kChannels)) return Refused(why, src_strerror(error));
  // The converter may stop a frame or two short of the whole length; those stay silent.
  return clip;
}

void EffectCache::Forget(const std::string& path) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    bytes_ -= it->cost();
    entries_.erase(it);
    return;
  }
}

std::shared_ptr<const EffectClip> EffectCache::Get(Files& files, const std::string& path, int rate, std::string& why) {
  try {
    std::string bytes;
    if (int failure = files.ReadFile(path, kMaxEffectFileBytes, bytes)) {
      Forget(path);
      if (failure == kErrFileNotFound || failure == kErrPathNotFound) return Refused(why, "no such file");
      if (std::string reason = files.RefusalReason(path); !reason.empty()) return Refused(why, reason);
      if (failure == kErrOutOfMemory)
        return Refused(why, "over " + std::to_string(kMaxEffectFileBytes >> 20) + " MB, the limit for an effect");
      std::string detail = ReadFailureDetail(files, path, failure);
      return Refused(why, detail.empty() ? "cannot be read" : detail);
    }
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->path != path || it->rate != rate || it->file != bytes) continue;
      entries_.splice(entries_.begin(), entries_, it);
      return it->clip;
    }
    Forget(path);
    std::shared_ptr<const EffectClip> clip = DecodeEffect(bytes, rate, why);
    if (!clip) return nullptr;
    Entry entry{path, std::move(bytes), rate, clip};
    // One effect larger than the whole bound plays, but is not kept.
    if (entry.cost() > maxBytes_) return clip;
    bytes_ += entry.cost();
    entries_.push_front(std::move(entry));
    while (bytes_ > maxBytes_) {
      bytes_ -= entries_.back().cost();
      entries_.pop_back();
    }
    return clip;
  } catch (const std::bad_alloc&) {
    return Refused(why, "out of memory");
  }
}

}  // namespace qv
