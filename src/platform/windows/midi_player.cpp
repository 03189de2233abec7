/*
 * Plays a parsed MIDI song against a clock, sending its events to an output as they fall due. Open
 * loads the song, Play notes the clock, and a pump, run by the player's own thread or by the
 * caller, sends what has come due since the last one. One lock guards the state shared with that
 * thread: methods ending in Locked expect it to be held, the public ones take it themselves. Play,
 * Pause and Close wake the thread, which otherwise sleeps until the next event or the end.
 */
#include "platform/windows/midi_player.h"

#include <algorithm>
#include <chrono>

namespace qv {

namespace {

constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kAllSoundOff = 120, kResetControllers = 121, kAllNotesOff = 123;

}  // namespace

MidiPlayer::MidiPlayer(Files& files, std::unique_ptr<MidiOutput> output, Clock clock, bool ownThread)
    : files_(files), output_(std::move(output)), clock_(std::move(clock)) {
  if (ownThread) thread_ = std::thread([this] { Run(); });
}

MidiPlayer::~MidiPlayer() {
  {
    // Setting quit_ under the lock keeps the thread from missing it between its test and its wait.
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
    SilenceLocked();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool MidiPlayer::Open(const std::string& path) {
  // Close takes the lock itself and the mutex is not recursive, so it must run before the guard
  // below. The file is read unlocked; a failed read leaves the player closed with length 0.
  Close();
  MidiSong song;
  if (!ReadMidiFile(files_, path, song)) return false;
  std::lock_guard<std::mutex> guard(lock_);
  song_ = std::move(song);
  lengthMs_ = MidiLengthMs(song_);
  nextEvent_ = 0;
  positionMs_ = 0;
  playing_ = false;
  open_ = true;
  ResetLocked();
  return true;
}

void MidiPlayer::SeekToStart() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_) return;
  playing_ = false;
  positionMs_ = 0;
  nextEvent_ = 0;
  ResetLocked();
}

void MidiPlayer::Play() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || playing_ || positionMs_ >= lengthMs_) return;
    playing_ = true;
    playStartedMs_ = clock_();
    PumpLocked();
  }
  changed_.notify_all();
}

void MidiPlayer::Pause() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Taken while playing_ is still true: once it is false, PositionLocked returns the old stored
    // position.
    positionMs_ = PositionLocked();
    playing_ = false;
    SilenceLocked();
  }
  changed_.notify_all();
}

void MidiPlayer::Stop() { Pause(); }

void MidiPlayer::Close() {
  // Outlives the locked block, so the old song is freed after the lock is released.
  MidiSong old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    SilenceLocked();
    std::swap(old, song_);
    nextEvent_ = 0;
    playing_ = false;
    open_ = false;
    positionMs_ = 0;
    lengthMs_ = 0;
  }
  changed_.notify_all();
}

long MidiPlayer::LengthMs() {
  std::lock_guard<std::mutex> guard(lock_);
  return lengthMs_;
}

long MidiPlayer::PositionMs() {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<long>(PositionLocked());
}

void MidiPlayer::Pump() {
  std::lock_guard<std::mutex> guard(lock_);
  PumpLocked();
}

double MidiPlayer::PositionLocked() {
  if (!playing_) return positionMs_;
  // Paused at 1500 ms and resumed at clock 10000, the tune stands at 1750 when the clock shows
  // 10250.
  double at = positionMs_ + (clock_() - playStartedMs_);
  if (at < lengthMs_) return at;
  // The tune stands at its end until it is sought back.
  positionMs_ = static_cast<double>(lengthMs_);
  playing_ = false;
  SilenceLocked();
  return positionMs_;
}

void MidiPlayer::PumpLocked() {
  if (!playing_) return;
  const double at = PositionLocked();
  while (nextEvent_ < song_.events.size() && song_.events[nextEvent_].timeMs <= at) {
    const MidiEvent& e = song_.events[nextEvent_++];
    // Events are passed over even without an output; otherwise Run would find the same one overdue
    // again and never sleep.
    if (!output_) continue;
    if (e.status < 0xF0) {
      output_->Send(e.status, e.data1, e.data2);
    } else if (e.status == 0xF0 && e.sysex.size() >= 2 && e.sysex.back() == 0xF7) {
      // Only whole messages: split sysex packets (0xF7 continuations) are rare and skipped.
      std::vector<uint8_t> message(e.sysex.size() + 1);
      message[0] = 0xF0;
      std::copy(e.sysex.begin(), e.sysex.end(), message.begin() + 1);
      output_->SendSysex(message);
    }
  }
}

void MidiPlayer::SilenceLocked() {
  if (!output_) return;
  for (uint8_t channel = 0; channel < 16; ++channel) {
    output_->Send(kControlChange | channel, kAllNotesOff, 0);
    output_->Send(kControlChange | channel, kAllSoundOff, 0);
  }
}

void MidiPlayer::ResetLocked() {
  SilenceLocked();
  if (!output_) return;
  for (uint8_t channel = 0; channel < 16; ++channel) output_->Send(kControlChange | channel, kResetControllers, 0);
}

// Sleeps until the next event is due or something changes, then sends what is due.
void MidiPlayer::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!quit_) {
    PumpLocked();
    if (!playing_) {
      changed_.wait(guard);
      continue;
    }
    double due = static_cast<double>(lengthMs_);
    // The end of the tune also counts as due, so that playing stops on time when no event is left.
    // An early wake-up does no harm, as the loop works everything out again.
    if (nextEvent_ < song_.events.size()) due = std::min(due, song_.events[nextEvent_].timeMs);
    const double wait = std::max(0.0, due - PositionLocked());
    changed_.wait_for(guard, std::chrono::microseconds(static_cast<int64_t>(wait * 1000.0)));
  }
}

}  // namespace qv
