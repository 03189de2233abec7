// The readers of the files a game names besides itself: its pictures, its
// effects and its tune, each on arbitrary bytes, with what must hold of the
// answer. The fuzz targets and the regression tests share these: each check
// returns what broke, empty when everything held.
#pragma once

#include <cstdint>
#include <string>

#include "platform/common/effects.h"
#include "platform/common/midi.h"
#include "platform/common/picture_loader.h"

namespace qvfuzz {

// A picture decodes only in a format whose header gave its size, at that size
// (a GIF's: its screen, grown to hold its first image), within the limits; a
// refused one fails with 481 alone.
inline std::string CheckPicture(const std::string& bytes) {
  qv::PictureHeader header;
  const bool sized = qv::ReadPictureHeader(bytes, header);
  qv::Surface out;
  try {
    qv::DecodePicture(bytes, out);
  } catch (const qv::RuntimeFailure& f) {
    return f.number == qv::kErrInvalidPicture ? "" : "failure " + std::to_string(f.number) + " " + f.description;
  }
  if (!sized) return "decoded without a header that gave its size";
  const std::string size = std::to_string(out.width) + " x " + std::to_string(out.height);
  const std::string claimed = std::to_string(header.width) + " x " + std::to_string(header.height);
  if (out.width < 1 || out.height < 1 || static_cast<uint32_t>(out.width) > qv::kMaxPictureSide ||
      static_cast<uint32_t>(out.height) > qv::kMaxPictureSide ||
      static_cast<uint64_t>(out.width) * static_cast<uint64_t>(out.height) > qv::kMaxPicturePixels)
    return "decoded at " + size + ", past the limits";
  const uint32_t w = static_cast<uint32_t>(out.width), h = static_cast<uint32_t>(out.height);
  if (w != header.width || h != header.height) return "decoded at " + size + " where the header said " + claimed;
  if (out.pixels.size() != static_cast<size_t>(w) * h) return "a surface whose pixels do not fill " + size;
  return {};
}

// An effect plays at most a minute (and a few frames of the resampler's
// rounding), as whole stereo frames; a refused one says why.
inline std::string CheckEffect(const std::string& bytes) {
  constexpr int kRate = 44100;
  std::string why;
  std::shared_ptr<const qv::EffectClip> clip = qv::DecodeEffect(bytes, kRate, why);
  if (!clip) return why.empty() ? "refused without a reason" : "";
  if (clip->size() % 2) return "a clip of " + std::to_string(clip->size()) + " samples, no whole stereo frames";
  if (clip->size() / 2 > static_cast<size_t>(qv::kMaxEffectSeconds) * kRate + 64)
    return "a clip of " + std::to_string(clip->size() / 2) + " frames, longer than the limit";
  return {};
}

// A tune's events come in time order, none after its length; a refused one says why.
inline std::string CheckTune(const std::string& bytes) {
  qv::MidiSong song;
  std::string error;
  if (!qv::ParseMidi(bytes, song, &error)) return error.empty() ? "refused without a reason" : "";
  if (!(song.lengthMs >= 0)) return "a length of " + std::to_string(song.lengthMs) + " ms";
  double last = 0;
  for (const qv::MidiEvent& e : song.events) {
    if (!(e.timeMs >= last)) return "an event at " + std::to_string(e.timeMs) + " ms after one at " + std::to_string(last);
    if (e.timeMs > song.lengthMs) return "an event after the tune's end";
    if (e.status < 0x80) return "an event without a status";
    last = e.timeMs;
  }
  if (qv::MidiLengthMs(song) < 0) return "a negative length";
  return {};
}

}  // namespace qvfuzz
