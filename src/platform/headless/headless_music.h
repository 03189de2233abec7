// The headless music device: the real MIDI reader gives the length; the
// position follows the simulated clock while playing.
#pragma once

#include <string>

#include "platform/files.h"

namespace qv {

class HeadlessMusic {
 public:
  // False, and why in `error` when given, when missing or not a MIDI file.
  bool Open(Files& files, const std::string& path, std::string* error = nullptr);
  void SeekToStart();
  void Play(long nowMs);
  void Pause(long nowMs);
  void Stop(long nowMs);
  void Close();
  long LengthMs() const { return lengthMs_; }
  long PositionMs(long nowMs) const;  // stands at the length once the end is reached

 private:
  bool open_ = false;
  bool playing_ = false;
  long lengthMs_ = 0;
  long positionMs_ = 0;  // position when play last started or stopped
  long startedAtMs_ = 0;
};

}  // namespace qv
