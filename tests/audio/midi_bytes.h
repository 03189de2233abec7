// Builds standard MIDI files byte by byte for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qvtest {

// Each helper returns a piece of a file as a string, and callers join the pieces: a header, then
// tracks whose events are a Vlq delta followed by Bytes, Tempo or EndOfTrack. Track counts the
// length itself but adds no end-of-track event, so a test can leave it out.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

inline std::string BigEndian(uint32_t value, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return s;
}

// Variable-length quantity, as delta times and event lengths are stored.
inline std::string Vlq(uint32_t value) {
  // The last byte has its top bit clear, and those put before it have it set: 192 gives 0x81 0x40.
  std::string s(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) s.insert(s.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return s;
}

inline std::string MidiHeader(int format, int tracks, int division) {
  return "MThd" + BigEndian(6, 4) + BigEndian(format, 2) + BigEndian(tracks, 2) + BigEndian(division, 2);
}

inline std::string Track(const std::string& events) { return "MTrk" + BigEndian(events.size(), 4) + events; }

inline std::string Tempo(uint32_t microsPerQuarter) { return Bytes({0xFF, 0x51, 0x03}) + BigEndian(microsPerQuarter, 3); }
inline std::string EndOfTrack() { return Bytes({0xFF, 0x2F, 0x00}); }

}  // namespace qvtest
