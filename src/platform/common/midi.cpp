#include "platform/common/midi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/values.h"

namespace qv {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note
constexpr uint32_t kMaxDelta = 0x0FFFFFFF;  // four bytes of variable-length quantity

// A bounded cursor over the file's bytes: every read checks the end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  size_t left() const { return static_cast<size_t>(end_ - p_); }
  bool atEnd() const { return p_ >= end_; }
  const uint8_t* here() const { return p_; }

  bool Byte(uint8_t& out) {
    if (atEnd()) return false;
    out = *p_++;
    return true;
  }
  bool Peek(uint8_t& out) const {
    if (atEnd()) return false;
    out = *p_;
    return true;
  }
  bool BigEndian(int bytes, uint32_t& out) {
    if (left() < static_cast<size_t>(bytes)) return false;
    out = 0;
    for (int i = 0; i < bytes; ++i) out = (out << 8) | *p_++;
    return true;
  }
  bool LittleEndian32(uint32_t& out) {
    if (left() < 4) return false;
    out = uint32_t(p_[0]) | (uint32_t(p_[1]) << 8) | (uint32_t(p_[2]) << 16) | (uint32_t(p_[3]) << 24);
    p_ += 4;
    return true;
  }
  bool Tag(const char* tag) {
    if (left() < 4 || std::memcmp(p_, tag, 4) != 0) return false;
    p_ += 4;
    return true;
  }
  bool Skip(size_t n) {
    if (left() < n) return false;
    p_ += n;
    return true;
  }
  // Variable-length quantity: at most four bytes, so at most 28 bits.
  bool Vlq(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(b)) return false;
      out = (out << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// What the merge needs of every timed item: meta events take part too, for
// the tempo map and the length.
struct Timed {
  uint64_t tick;
  uint32_t tempo;   // non-zero for a tempo change
  int64_t event;    // index into the parsed events, -1 for a meta event
};

struct Parsed {
  std::vector<MidiEvent> events;
  std::vector<Timed> timed;
};

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

int DataBytesOf(uint8_t status) {
  uint8_t kind = status & 0xF0;
  return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

bool ReadDataByte(Reader& r, uint8_t& out) { return r.Byte(out) && out < 0x80; }

// One track chunk's events; ticks start at `startTick`. Returns the tick of
// its last event (its end) in `endTick`.
bool ReadTrack(Reader r, uint64_t startTick, Parsed& out, uint64_t& endTick, std::string* error) {
  uint64_t tick = startTick;
  uint8_t running = 0;
  while (!r.atEnd()) {
    uint32_t delta = 0;
    if (!r.Vlq(delta) || delta > kMaxDelta) return Fail(error, "bad delta time");
    tick += delta;
    uint8_t status = 0;
    if (!r.Peek(status)) return Fail(error, "event missing after its delta time");
    if (status & 0x80) {
      r.Byte(status);
    } else {
      if (!running) return Fail(error, "data byte without a running status");
      status = running;
    }

    if (status == 0xFF) {
      uint8_t type = 0;
      uint32_t length = 0;
      if (!r.Byte(type) || !r.Vlq(length) || r.left() < length) return Fail(error, "truncated meta event");
      const uint8_t* data = r.here();
      r.Skip(length);
      uint32_t tempo = 0;
      if (type == 0x51 && length == 3) {
        tempo = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
        if (tempo == 0) tempo = 1;  // a zero tempo would stop time; treat it as the fastest there is
      }
      out.timed.push_back({tick, tempo, -1});
      if (type == 0x2F) break;  // end of track: anything after it is not part of the track
      continue;
    }

    if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!r.Vlq(length) || r.left() < length) return Fail(error, "truncated sysex event");
      MidiEvent e;
      e.status = status;
      e.sysex.assign(r.here(), r.here() + length);
      r.Skip(length);
      out.timed.push_back({tick, 0, static_cast<int64_t>(out.events.size())});
      out.events.push_back(std::move(e));
      continue;
    }

    if (status >= 0xF0) return Fail(error, "system message inside a track");

    running = status;  // channel messages set the running status; meta and sysex leave it alone
    MidiEvent e;
    e.status = status;
    if (!ReadDataByte(r, e.data1)) return Fail(error, "bad channel message");
    if (DataBytesOf(status) == 2 && !ReadDataByte(r, e.data2)) return Fail(error, "bad channel message");
    out.timed.push_back({tick, 0, static_cast<int64_t>(out.events.size())});
    out.events.push_back(std::move(e));
  }
  endTick = tick;
  return true;
}

// Converts ticks to milliseconds through the tempo map. The time of a tick is
// kept as an exact sum of tick x tempo products, so rounding happens once.
class TickClock {
 public:
  // Division as stored in the header; false when it names no usable time base.
  bool SetDivision(uint16_t division) {
    if (division & 0x8000) {
      int fps = -static_cast<int8_t>(division >> 8);
      int ticksPerFrame = division & 0xFF;
      if (ticksPerFrame == 0) return false;
      if (fps != 24 && fps != 25 && fps != 29 && fps != 30) return false;
      smpte_ = true;
      // 29 stands for 30 drop-frame: 30000/1001 frames per second.
      unitsPerMs_ = fps == 29 ? 30000.0 * ticksPerFrame / 1001.0 / 1000.0 : double(fps) * ticksPerFrame / 1000.0;
      return true;
    }
    if (division == 0) return false;
    unitsPerMs_ = double(division) * 1000.0;  // units are microseconds x ticks per quarter
    return true;
  }

  double MsAt(uint64_t tick) {
    units_ += static_cast<unsigned __int128>(tick - lastTick_) * (smpte_ ? 1 : tempo_);
    lastTick_ = tick;
    return static_cast<double>(units_) / unitsPerMs_;
  }
  void SetTempo(uint32_t tempo) { tempo_ = tempo; }  // SMPTE time ignores tempo changes

 private:
  bool smpte_ = false;
  double unitsPerMs_ = 1;
  uint32_t tempo_ = kDefaultTempo;
  uint64_t lastTick_ = 0;
  unsigned __int128 units_ = 0;
};

// A RIFF "RMID" file wraps a standard MIDI file in its "data" chunk.
bool UnwrapRiff(Reader& r, std::string* error) {
  Reader probe = r;
  if (!probe.Tag("RIFF")) return true;
  if (!probe.Skip(4) || !probe.Tag("RMID")) return Fail(error, "RIFF file without MIDI data");
  while (probe.left() >= 8) {
    bool isData = probe.Tag("data");
    if (!isData) probe.Skip(4);
    uint32_t size = 0;
    probe.LittleEndian32(size);
    if (probe.left() < size) return Fail(error, "truncated RIFF chunk");
    if (isData) {
      r = Reader(probe.here(), size);
      return true;
    }
    probe.Skip(size);
    if (size & 1) probe.Skip(1);  // chunks are padded to even sizes
  }
  return Fail(error, "RIFF file without MIDI data");
}

}  // namespace

bool ParseMidi(const std::string& bytes, MidiSong& song, std::string* error) {
  song = MidiSong{};
  Reader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!UnwrapRiff(r, error)) return false;

  uint32_t headerLength = 0, format = 0, trackCount = 0, division = 0;
  if (!r.Tag("MThd")) return Fail(error, "not a MIDI file");
  if (!r.BigEndian(4, headerLength) || headerLength < 6 || r.left() < headerLength)
    return Fail(error, "bad MIDI header");
  r.BigEndian(2, format);
  r.BigEndian(2, trackCount);
  r.BigEndian(2, division);
  r.Skip(headerLength - 6);
  if (format > 2) return Fail(error, "unknown MIDI file format");
  if (trackCount == 0) return Fail(error, "MIDI file without tracks");
  TickClock clock;
  if (!clock.SetDivision(static_cast<uint16_t>(division))) return Fail(error, "bad time division");

  Parsed parsed;
  uint64_t formatTwoStart = 0;
  for (uint32_t track = 0; track < trackCount;) {
    if (r.atEnd()) return Fail(error, "fewer tracks than the header says");
    bool isTrack = r.Tag("MTrk");
    if (!isTrack && !r.Skip(4)) return Fail(error, "truncated chunk");
    uint32_t length = 0;
    if (!r.BigEndian(4, length) || r.left() < length) return Fail(error, "truncated chunk");
    Reader body(r.here(), length);
    r.Skip(length);
    if (!isTrack) continue;  // chunks of unknown kinds are skipped
    // Format 2 tracks are independent songs: play them one after the other.
    uint64_t start = format == 2 ? formatTwoStart : 0;
    uint64_t endTick = start;
    if (!ReadTrack(body, start, parsed, endTick, error)) return false;
    if (format == 2) formatTwoStart = endTick;
    ++track;
  }

  // Tracks were appended in order, so a stable sort by tick keeps track order,
  // then file order, for events at the same time.
  std::stable_sort(parsed.timed.begin(), parsed.timed.end(),
                   [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
  song.events.reserve(parsed.events.size());
  for (const Timed& t : parsed.timed) {
    double ms = clock.MsAt(t.tick);
    if (t.tempo) clock.SetTempo(t.tempo);
    song.lengthMs = std::max(song.lengthMs, ms);
    if (t.event < 0) continue;
    MidiEvent& e = parsed.events[static_cast<size_t>(t.event)];
    e.timeMs = ms;
    song.events.push_back(std::move(e));
  }
  return true;
}

bool ReadMidiFile(Files& files, const std::string& path, MidiSong& song, std::string* error) {
  song = MidiSong{};
  std::string bytes;
  int failure = files.ReadFile(path, kMaxMidiFileBytes, bytes);
  switch (failure) {
    case 0:
      try {
        return ParseMidi(bytes, song, error);
      } catch (const std::bad_alloc&) {
        song = MidiSong{};
        return Fail(error, "out of memory");
      }
    case kErrFileNotFound:
    case kErrPathNotFound: return Fail(error, "no such file");
    case kErrOutOfMemory:
      if (std::string reason = files.RefusalReason(path); !reason.empty()) return Fail(error, reason.c_str());
      return Fail(error, ("over " + std::to_string(kMaxMidiFileBytes >> 20) + " MB, the limit for a tune").c_str());
    default: {
      std::string detail = ReadFailureDetail(files, path, failure);
      return Fail(error, detail.empty() ? "cannot be read" : detail.c_str());
    }
  }
}

// Whole milliseconds, rounded down: a tune reported as L ms has really played
// to its end once the position reaches L.
long MidiLengthMs(const MidiSong& song) {
  double whole = std::floor(song.lengthMs);
  if (whole <= 0) return 0;
  if (whole >= 2147483647.0) return 2147483647L;
  return static_cast<long>(whole);
}

}  // namespace qv
