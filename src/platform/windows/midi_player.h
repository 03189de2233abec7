// The tune as the music device plays it: our own MIDI reader and its timing,
// its events sent at their times to a MIDI output (the system's synthesiser
// on Windows). Positions run on the clock, whether or not an output is there.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/midi.h"
#include "platform/files.h"

namespace qv {

// Where the events go.
class MidiOutput {
 public:
  virtual ~MidiOutput() = default;
  virtual void Send(uint8_t status, uint8_t data1, uint8_t data2) = 0;  // a channel message
  virtual void SendSysex(const std::vector<uint8_t>& message) = 0;      // F0 ... F7, whole
};

class MidiPlayer {
 public:
  using Clock = std::function<double()>;  // milliseconds, never going back

  // `output` may be null (silence). With `ownThread` the events go out from a
  // thread of the player's own; without it only when Pump is called.
  MidiPlayer(Files& files, std::unique_ptr<MidiOutput> output, Clock clock, bool ownThread = true);
  ~MidiPlayer();
  MidiPlayer(const MidiPlayer&) = delete;
  MidiPlayer& operator=(const MidiPlayer&) = delete;

  bool Open(const std::string& path);  // false when it cannot be read as a tune (then length 0)
  void SeekToStart();                  // stops; the next play starts the tune afresh
  void Play();                         // from the current position
  void Pause();                        // keeps the position, silences all notes
  void Stop();
  void Close();
  long LengthMs();
  long PositionMs();
  // Sends the events due by now; what the player's thread does at each event's time.
  void Pump();

 private:
  double PositionLocked();  // moves the end of play forward when the length is reached
  void PumpLocked();
  void SilenceLocked();
  void ResetLocked();  // every channel back to its start: controllers, notes
  void Run();

  Files& files_;
  std::unique_ptr<MidiOutput> output_;
  Clock clock_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool quit_ = false;
  MidiSong song_;
  size_t nextEvent_ = 0;
  bool open_ = false;
  bool playing_ = false;
  long lengthMs_ = 0;
  double positionMs_ = 0;     // while paused; while playing, at playStartedMs_
  double playStartedMs_ = 0;  // the clock when play began
  std::thread thread_;
};

}  // namespace qv
