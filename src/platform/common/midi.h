// Reading a standard MIDI file (formats 0 and 1) into one time-ordered list
// of events with their times in milliseconds, through the file's tempo map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {

// Game tunes are kilobytes; the cap bounds the memory (some 115 bytes per
// event while it is read, and an event takes three bytes of the file at the
// least: about 160 MB at worst) and the time (a third of a second) that a
// wrong path or a made-up file can make us take.
inline constexpr size_t kMaxMidiFileBytes = 4u << 20;

struct MidiEvent {
  double timeMs = 0;
  uint8_t status = 0;          // channel message status byte, or 0xF0 / 0xF7 for sysex
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  std::vector<uint8_t> sysex;  // sysex payload (without the leading 0xF0)
};

struct MidiSong {
  std::vector<MidiEvent> events;  // channel and sysex events; meta events are consumed
  double lengthMs = 0;            // time of the last event of any kind, end-of-track included
};

// Parses the file's bytes; false (and an error text) when they are not a MIDI file.
bool ParseMidi(const std::string& bytes, MidiSong& song, std::string* error = nullptr);
// Reads a file through `files` and parses it; false when it is missing, not a
// regular file, too large to be a tune, or not a MIDI file.
bool ReadMidiFile(Files& files, const std::string& path, MidiSong& song, std::string* error = nullptr);
// The length the music device reports, whole milliseconds.
long MidiLengthMs(const MidiSong& song);

}  // namespace qv
