// Effects and the music device, and whether a file would play, asked without playing.
#pragma once

#include <string>

namespace qv {

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void PlayEffect(const std::string& path) = 0;  // asynchronous; cuts off the effect playing

  // The music device: one tune at a time, lengths and positions in milliseconds.
  virtual bool MusicOpen(const std::string& path) = 0;  // false when it cannot be opened (then length 0)
  virtual void MusicSeekToStart() = 0;
  virtual void MusicPlay() = 0;                          // from the current position
  virtual void MusicPause() = 0;                         // keeps the position
  virtual void MusicStop() = 0;                          // keeps the position, silences all notes
  virtual void MusicClose() = 0;
  virtual long MusicLengthMs() = 0;
  virtual long MusicPositionMs() = 0;

  // Whether a file would play as an effect, or open as a tune.
  virtual bool CanPlayEffect(const std::string& path) = 0;
  virtual bool CanOpenTune(const std::string& path) = 0;
};

}  // namespace qv
