#include "platform/headless/headless_music.h"

#include <gtest/gtest.h>

#include "audio/midi_bytes.h"
#include "platform/disk_files.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

// One quarter note at the default tempo: the tune is 500 ms long.
std::string HalfSecondTune() {
  return MidiHeader(0, 1, 96) + Track(Vlq(0) + Bytes({0x90, 0x3C, 0x64}) + Vlq(96) + Bytes({0x80, 0x3C, 0x40}) +
                                      Vlq(0) + EndOfTrack());
}

}  // namespace

TEST(HeadlessMusic, PositionFollowsTheClockWhilePlaying) {
  std::string path = MakeTempDir() + "/tune.mid";
  WriteFile(path, HalfSecondTune());
  qv::DiskFiles files;
  qv::HeadlessMusic music;
  ASSERT_TRUE(music.Open(files, path));
  EXPECT_EQ(music.LengthMs(), 500);
  EXPECT_EQ(music.PositionMs(1000), 0);  // opened, not playing

  music.Play(1000);
  EXPECT_EQ(music.PositionMs(1100), 100);
  music.Pause(1150);
  EXPECT_EQ(music.PositionMs(9000), 150);  // pause keeps the position
  music.Play(10000);
  EXPECT_EQ(music.PositionMs(10200), 350);
  EXPECT_EQ(music.PositionMs(10350), 500);
  EXPECT_EQ(music.PositionMs(20000), 500);  // stands at its end
  music.Play(20000);
  EXPECT_EQ(music.PositionMs(20100), 500);  // playing at the end goes nowhere

  music.SeekToStart();
  EXPECT_EQ(music.PositionMs(30000), 0);  // a seek also stops
  music.Play(30000);
  EXPECT_EQ(music.PositionMs(30040), 40);
  music.Stop(30060);
  EXPECT_EQ(music.PositionMs(31000), 60);  // stop keeps the position too

  music.Close();
  EXPECT_EQ(music.LengthMs(), 0);
  EXPECT_EQ(music.PositionMs(32000), 0);
  music.Play(32000);
  EXPECT_EQ(music.PositionMs(33000), 0);  // nothing open, nothing plays
}

TEST(HeadlessMusic, AFileThatIsNoTuneIsNotOpen) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/tune.mid", HalfSecondTune());
  WriteFile(dir + "/text.mid", "this is not a tune");
  for (const char* name : {"/missing.mid", "/text.mid", ""}) {
    SCOPED_TRACE(name);
    qv::DiskFiles files;
    qv::HeadlessMusic music;
    ASSERT_TRUE(music.Open(files, dir + "/tune.mid"));
    EXPECT_FALSE(music.Open(files, dir + name));  // and the tune open before is closed
    music.Play(0);
    EXPECT_EQ(music.LengthMs(), 0);
    EXPECT_EQ(music.PositionMs(1000), 0);
  }
}
