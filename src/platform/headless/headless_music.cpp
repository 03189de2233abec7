/*
 * Keeps a tune's length and position without making a sound, working out the position from the
 * times the caller passes in.
 */
#include "platform/headless/headless_music.h"

#include <algorithm>

#include "platform/common/midi.h"

namespace qv {

bool HeadlessMusic::Open(Files& files, const std::string& path, std::string* error) {
  // Comes first, so a failed open leaves nothing of the previous tune.
  Close();
  MidiSong song;
  if (!ReadMidiFile(files, path, song, error)) return false;
  open_ = true;
  lengthMs_ = MidiLengthMs(song);
  return true;
}

// Seeking stops playback, as a real device does; the caller plays again.
void HeadlessMusic::SeekToStart() {
  playing_ = false;
  positionMs_ = 0;
}

void HeadlessMusic::Play(long nowMs) {
  // A second Play must not move the start time, or the time already played would be lost.
  if (!open_ || playing_) return;
  playing_ = true;
  startedAtMs_ = nowMs;
}

void HeadlessMusic::Pause(long nowMs) {
  // Taken before `playing_` is cleared: from 500, played at 1000 and paused at 3000, it becomes
  // 2500.
  positionMs_ = PositionMs(nowMs);
  playing_ = false;
}

void HeadlessMusic::Stop(long nowMs) { Pause(nowMs); }

void HeadlessMusic::Close() {
  open_ = false;
  playing_ = false;
  lengthMs_ = 0;
  positionMs_ = 0;
  startedAtMs_ = 0;
}

long HeadlessMusic::PositionMs(long nowMs) const {
  if (!playing_) return positionMs_;
  long played = std::max(0L, nowMs - startedAtMs_);
  return std::min(lengthMs_, positionMs_ + played);
}

}  // namespace qv
