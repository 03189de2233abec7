#include "platform/common/midi.h"

#include <gtest/gtest.h>

#include <random>

#include "audio/midi_bytes.h"

using namespace qvtest;

namespace {

constexpr int kTicksPerQuarter = 96;

// Track 0 sets the tempo: 500000 us per quarter for ticks 0-192 (1000 ms),
// then 1000000 us per quarter. Track 1 plays, with running status, a sysex and
// its end of track after its last note.
std::string TwoTrackSong() {
  std::string conductor = Vlq(0) + Bytes({0xFF, 0x01, 0x05}) + "hello" +  // text meta event
                          Vlq(0) + Tempo(500000) +                        //
                          Vlq(96) + Bytes({0xB1, 0x0A, 0x40}) +           // tick 96: 500 ms
                          Vlq(96) + Tempo(1000000) +                      // tick 192: 1000 ms
                          Vlq(96) + EndOfTrack();                         // tick 288: 2000 ms
  std::string player = Vlq(0) + Bytes({0xC0, 0x05}) +                           // tick 0
                       Vlq(0) + Bytes({0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}) +  // sysex
                       Vlq(0) + Bytes({0x90, 0x3C, 0x64}) +                     //
                       Vlq(96) + Bytes({0x3C, 0x00}) +                          // running status, tick 96
                       Vlq(0) + Bytes({0x40, 0x64}) +                           //
                       Vlq(144) + Bytes({0x40, 0x00}) +                         // tick 240: 1000 + 48 ticks of 1 s/quarter
                       Vlq(96) + Bytes({0xB0, 0x07, 0x64}) +                    // tick 336: 2500 ms
                       Vlq(49) + EndOfTrack();                                  // tick 385: 3010.41.. ms
  return MidiHeader(1, 2, kTicksPerQuarter) + Track(conductor) + Track(player);
}

struct Expected {
  double timeMs;
  int status, data1, data2;
};

}  // namespace

TEST(Midi, MergesTracksThroughTheTempoMap) {
  qv::MidiSong song;
  std::string error;
  ASSERT_TRUE(qv::ParseMidi(TwoTrackSong(), song, &error)) << error;

  // Equal times keep track order: track 0's controller at 500 ms comes first.
  const Expected expected[] = {
      {0, 0xC0, 0x05, 0},    {0, 0xF0, 0, 0},       {0, 0x90, 0x3C, 0x64},    {500, 0xB1, 0x0A, 0x40},
      {500, 0x90, 0x3C, 0},  {500, 0x90, 0x40, 0x64}, {1500, 0x90, 0x40, 0}, {2500, 0xB0, 0x07, 0x64},
  };
  ASSERT_EQ(song.events.size(), std::size(expected));
  for (size_t i = 0; i < song.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(song.events[i].timeMs, expected[i].timeMs);
    EXPECT_EQ(song.events[i].status, expected[i].status);
    EXPECT_EQ(song.events[i].data1, expected[i].data1);
    EXPECT_EQ(song.events[i].data2, expected[i].data2);
  }
  EXPECT_EQ(song.events[1].sysex, std::vector<uint8_t>({0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  // The end of track at tick 385 is the latest thing in the file: 1000 + 193/96 x 1000 ms.
  EXPECT_DOUBLE_EQ(song.lengthMs, 1000.0 + 193.0 * 1000.0 / 96.0);
  EXPECT_EQ(qv::MidiLengthMs(song), 3010);
}

TEST(Midi, OtherTimeBasesAndFormats) {
  struct Case {
    const char* name;
    std::string bytes;
    double lastEventMs, lengthMs;
  };
  // 25 frames of 40 ticks: one tick per millisecond, whatever the tempo says.
  std::string smpte = MidiHeader(0, 1, 0xE728) +
                      Track(Vlq(0) + Tempo(100000) + Vlq(1500) + Bytes({0x90, 0x3C, 0x40}) + Vlq(250) + EndOfTrack());
  // Format 2 tracks play one after the other.
  std::string sequential = MidiHeader(2, 2, kTicksPerQuarter) + Track(Vlq(96) + EndOfTrack()) +
                           Track(Vlq(48) + Bytes({0x90, 0x3C, 0x40}) + Vlq(48) + EndOfTrack());
  // A track may end without its end-of-track event, and chunks of unknown kinds are skipped.
  std::string lenient = MidiHeader(0, 1, kTicksPerQuarter) + "XFIL" + BigEndian(3, 4) + "abc" +
                        Track(Vlq(192) + Bytes({0x80, 0x3C, 0x40}));
  std::string riff = "RIFF" + Bytes({0, 0, 0, 0}) + "RMID" + "data" +
                     Bytes({static_cast<int>(lenient.size()), 0, 0, 0}) + lenient;
  const Case cases[] = {
      {"smpte", smpte, 1500, 1750},
      {"format 2", sequential, 750, 1000},
      {"lenient", lenient, 1000, 1000},
      {"riff", riff, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::MidiSong song;
    std::string error;
    ASSERT_TRUE(qv::ParseMidi(c.bytes, song, &error)) << error;
    ASSERT_FALSE(song.events.empty());
    EXPECT_DOUBLE_EQ(song.events.back().timeMs, c.lastEventMs);
    EXPECT_DOUBLE_EQ(song.lengthMs, c.lengthMs);
  }
}

TEST(Midi, RejectsBrokenFiles) {
  const std::string header = MidiHeader(0, 1, kTicksPerQuarter);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong magic", "MThx" + header.substr(4) + Track(EndOfTrack())},
      {"a wave file", "RIFF" + Bytes({4, 0, 0, 0}) + "WAVE"},
      {"short header", "MThd" + BigEndian(4, 4) + BigEndian(0, 2) + BigEndian(1, 2)},
      {"no track", header},
      {"zero tracks", MidiHeader(0, 0, kTicksPerQuarter)},
      {"zero division", MidiHeader(0, 1, 0) + Track(EndOfTrack())},
      {"unknown frame rate", MidiHeader(0, 1, 0xE928) + Track(EndOfTrack())},
      {"unknown format", MidiHeader(3, 1, kTicksPerQuarter) + Track(EndOfTrack())},
      {"truncated track", header + "MTrk" + BigEndian(20, 4) + Vlq(0) + Bytes({0x90, 0x3C})},
      {"huge track length", header + "MTrk" + BigEndian(0xFFFFFFF0u, 4) + EndOfTrack()},
      {"huge sysex length", header + Track(Vlq(0) + Bytes({0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}))},
      {"huge meta length", header + Track(Vlq(0) + Bytes({0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}))},
      {"five-byte delta", header + Track(Bytes({0x81, 0x80, 0x80, 0x80, 0x00}) + EndOfTrack())},
      {"data byte first", header + Track(Vlq(0) + Bytes({0x3C, 0x40}) + EndOfTrack())},
      {"event cut by the chunk end", header + Track(Vlq(0) + Bytes({0x90, 0x3C}))},
      {"status byte as data", header + Track(Vlq(0) + Bytes({0x90, 0x3C, 0x90}) + EndOfTrack())},
      {"system message", header + Track(Vlq(0) + Bytes({0xF3, 0x01}) + EndOfTrack())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qv::MidiSong song;
    song.lengthMs = 5;
    std::string error;
    EXPECT_FALSE(qv::ParseMidi(c.bytes, song, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(qv::MidiLengthMs(song), 0);
  }
}

TEST(Midi, EveryCutOfAFileIsRejected) {
  const std::string whole = TwoTrackSong();
  for (size_t n = 0; n < whole.size(); ++n) {
    qv::MidiSong song;
    EXPECT_FALSE(qv::ParseMidi(whole.substr(0, n), song)) << "cut at " << n;
  }
}

// Damaged files either fail or give a well-formed song; run under the
// sanitizers this also shows that no byte is read outside the buffer.
TEST(Midi, DamagedBytesGiveAWellFormedSongOrNone) {
  const std::string whole = TwoTrackSong();
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = whole;
    int changes = 1 + round % 4;
    for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    qv::MidiSong song;
    if (!qv::ParseMidi(bytes, song)) continue;
    double previous = 0;
    for (const qv::MidiEvent& e : song.events) {
      ASSERT_GE(e.timeMs, previous);
      ASSERT_LE(e.timeMs, song.lengthMs);
      ASSERT_TRUE(e.status >= 0x80);
      previous = e.timeMs;
    }
  }
}
