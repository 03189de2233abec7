// Sound effects: WAV files read through Files, decoded to float stereo at the
// device's rate, and kept decoded while they are played again.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {

// An effect is a short sound: a longer file, or one that plays longer, is
// silent. The limits also bound the time a decode holds up the frame.
inline constexpr size_t kMaxEffectFileBytes = 16u << 20;
inline constexpr int kMaxEffectSeconds = 60;
// What the decoded effects kept for playing again take at most, in all.
inline constexpr size_t kEffectCacheBytes = 64u << 20;

using EffectClip = std::vector<float>;  // interleaved stereo

// The bytes of a WAV file as a clip at `rate` frames a second; null, with
// the reason in `why`, when they are no effect that can be played.
std::shared_ptr<const EffectClip> DecodeEffect(const std::string& file, int rate, std::string& why);

// Decoded effects by path, the least recently played dropped first when they
// would take more than their bound.
class EffectCache {
 public:
  explicit EffectCache(size_t maxBytes = kEffectCacheBytes) : maxBytes_(maxBytes) {}

  // The effect at `path` at `rate`: its file is read at every call and
  // decoded again when its bytes changed. Null, with the reason in `why`,
  // when it cannot be played.
  std::shared_ptr<const EffectClip> Get(Files& files, const std::string& path, int rate, std::string& why);

  size_t bytes() const { return bytes_; }  // what the kept effects take: samples and file copies
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string path;
    std::string file;  // the bytes it was decoded from
    int rate = 0;
    std::shared_ptr<const EffectClip> clip;
    size_t cost() const { return file.size() + clip->size() * sizeof(float); }
  };
  void Forget(const std::string& path);

  std::list<Entry> entries_;  // the most recently played first
  size_t maxBytes_;
  size_t bytes_ = 0;
};

}  // namespace qv
