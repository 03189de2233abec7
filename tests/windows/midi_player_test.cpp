// The tune on the system's synthesiser: events go out at their times on the
// clock, pauses keep the position and silence the notes, the end stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/midi_bytes.h"
#include "platform/memory/memory_files.h"
#include "platform/windows/midi_player.h"
#include "platform/windows/winmm_output.h"

namespace {

using qvtest::Bytes;

struct Recorder : qv::MidiOutput {
  std::vector<std::vector<uint8_t>>* sent;
  explicit Recorder(std::vector<std::vector<uint8_t>>* s) : sent(s) {}
  void Send(uint8_t status, uint8_t data1, uint8_t data2) override { sent->push_back({status, data1, data2}); }
  void SendSysex(const std::vector<uint8_t>& message) override { sent->push_back(message); }
};

// At 500000 us a quarter and 480 ticks a quarter, a tick is 1/0.96 ms: 480 ticks are 500 ms.
std::string Song() {
  std::string events = qvtest::Vlq(0) + qvtest::Tempo(500000) + qvtest::Vlq(0) + Bytes({0xC0, 5}) +
                       qvtest::Vlq(0) + Bytes({0xF0, 0x04, 0x7E, 0x7F, 0x09, 0xF7}) +  // a whole GM reset
                       qvtest::Vlq(0) + Bytes({0x90, 60, 100}) + qvtest::Vlq(480) + Bytes({0x80, 60, 0}) +
                       qvtest::Vlq(480) + Bytes({0x91, 64, 90}) + qvtest::Vlq(480) + qvtest::EndOfTrack();
  return qvtest::MidiHeader(0, 1, 480) + qvtest::Track(events);
}

struct Rig {
  qv::MemoryFiles files;
  std::vector<std::vector<uint8_t>> sent;
  double now = 1000;
  qv::MidiPlayer player{files, std::make_unique<Recorder>(&sent), [this] { return now; }, false};
  Rig() { files.PutFile("/g/tune.mid", Song()); }
  // The channel messages sent since the last look, all-notes-off and the like left out.
  std::vector<std::vector<uint8_t>> Played() {
    std::vector<std::vector<uint8_t>> played;
    for (auto& m : sent)
      if ((m[0] & 0xF0) != 0xB0) played.push_back(m);
    sent.clear();
    return played;
  }
  bool Silenced() {  // every channel told to stop its notes since the last look
    int offs = 0;
    for (auto& m : sent) offs += (m[0] & 0xF0) == 0xB0 && m[1] == 123;
    return offs == 16;
  }
};

TEST(MidiPlayer, EventsGoOutAtTheirTimes) {
  Rig r;
  ASSERT_TRUE(r.player.Open("/g/tune.mid"));
  EXPECT_EQ(r.player.LengthMs(), 1500);
  r.sent.clear();
  r.player.Play();
  using Messages = std::vector<std::vector<uint8_t>>;
  EXPECT_EQ(r.Played(), (Messages{{0xC0, 5, 0}, {0xF0, 0x7E, 0x7F, 0x09, 0xF7}, {0x90, 60, 100}}));
  r.now += 499;
  r.player.Pump();
  EXPECT_TRUE(r.Played().empty());
  r.now += 1;
  r.player.Pump();
  EXPECT_EQ(r.Played(), (Messages{{0x80, 60, 0}}));
  EXPECT_EQ(r.player.PositionMs(), 500);
  r.now += 2000;  // past the end: the rest goes out, the tune stands at its end
  r.player.Pump();
  EXPECT_EQ(r.Played(), (Messages{{0x91, 64, 90}}));
  EXPECT_EQ(r.player.PositionMs(), 1500);
  r.player.Play();  // at the end nothing plays until it is sought back
  r.now += 100;
  EXPECT_EQ(r.player.PositionMs(), 1500);
}

TEST(MidiPlayer, PausesKeepThePositionAndSeekingStartsAfresh) {
  Rig r;
  ASSERT_TRUE(r.player.Open("/g/tune.mid"));
  r.player.Play();
  r.now += 700;
  r.sent.clear();
  r.player.Pause();
  EXPECT_TRUE(r.Silenced());
  EXPECT_EQ(r.player.PositionMs(), 700);
  r.now += 5000;  // time paused does not count
  EXPECT_EQ(r.player.PositionMs(), 700);
  r.player.Play();
  r.now += 300;
  r.player.Pump();
  EXPECT_EQ(r.player.PositionMs(), 1000);
  EXPECT_EQ(r.Played(), (std::vector<std::vector<uint8_t>>{{0x80, 60, 0}, {0x91, 64, 90}}));
  r.player.SeekToStart();
  EXPECT_EQ(r.player.PositionMs(), 0);
  r.player.Play();
  EXPECT_EQ(r.Played().size(), 3u);  // the first events again
  r.player.Close();
  EXPECT_EQ(r.player.LengthMs(), 0);
  EXPECT_EQ(r.player.PositionMs(), 0);
}

TEST(MidiPlayer, WhatIsNoTuneDoesNotOpen) {
  Rig r;
  r.files.PutFile("/g/text.mid", "not a tune");
  EXPECT_FALSE(r.player.Open("/g/text.mid"));
  EXPECT_FALSE(r.player.Open("/g/missing.mid"));
  EXPECT_EQ(r.player.LengthMs(), 0);
  r.player.Play();
  EXPECT_EQ(r.player.PositionMs(), 0);
}

// The player's own thread, on the real clock and whatever output the system
// has (under Wine often none: then the position still runs on the clock).
TEST(MidiPlayer, OwnThreadPlaysOnTheSystemClock) {
  qv::MemoryFiles files;
  files.PutFile("/g/tune.mid", Song());
  qv::MidiPlayer player(files, qv::OpenWinmmOutput(), qv::WinmmClockMs);
  ASSERT_TRUE(player.Open("/g/tune.mid"));
  player.Play();
  const double start = qv::WinmmClockMs();
  while (qv::WinmmClockMs() - start < 200) {
  }
  long at = player.PositionMs();
  EXPECT_GE(at, 195);
  EXPECT_LE(at, 260);
  player.Stop();
  EXPECT_EQ(player.PositionMs(), player.PositionMs());
}

}  // namespace
