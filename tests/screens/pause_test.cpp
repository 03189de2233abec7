#include <gtest/gtest.h>

#include <vector>

#include "loop/main_loop.h"
#include "screens/pause.h"
#include "screens/screens_fixture.h"
#include "screens/screens_pixels.h"

using namespace qv;
using namespace screenstest;

namespace {

// The pause screen as play leaves it: paused by a locked press of the pause
// key in the frame before.
struct Paused : Screen {
  Paused() {
    GameGlobals& g = gm().g;
    g.mode = ModePause;
    g.keyReadyFrame[kVkQ] = g.frameCount - 1 + 30;
  }
};

struct ModeRecorder : TurnObserver {
  std::vector<int> modes;
  void AfterTurn(Game& game) override { modes.push_back(game.g.mode); }
};

}  // namespace

TEST(PauseKeys, ThePauseKeyStillHeldResumesOnlyAfterItsHoldOff) {
  // Held on: the resume comes 31 frames after the pausing press. Released
  // and pressed again: at once.
  for (bool releaseFirst : {false, true}) {
    Paused s;
    long pausedAt = s.gm().g.frameCount - 1;
    s.Hold(kVkQ);
    if (releaseFirst) {
      s.Release(kVkQ);
      s.Turn();
      s.Hold(kVkQ);
    }
    long resumedAt = -1;
    for (int i = 0; i < 40 && resumedAt < 0; ++i) {
      long frame = s.gm().g.frameCount;
      s.Turn();
      if (s.gm().g.mode == ModePlay) resumedAt = frame;
    }
    EXPECT_EQ(resumedAt - pausedAt, releaseFirst ? 2 : 31);
  }
}

TEST(PauseKeys, JumpReturnsToTheTitleAndBothKeysTogetherResume) {
  Paused s;
  s.gm().g.menuCursor = 1;
  s.Tap(kVkSpace);
  s.Turn();
  EXPECT_EQ(s.gm().g.mode, ModeTitle);
  EXPECT_EQ(s.gm().g.menuCursor, 1);  // the row that started the stage
  EXPECT_TRUE(s.p().EventsOf(qv::EventKind::Music).empty());  // the tune stays paused
  EXPECT_EQ(s.SoundCount("select.wav"), 1);

  Paused t;
  t.gm().g.keyReadyFrame[kVkQ] = 0;
  t.Tap(kVkSpace);
  t.Tap(kVkQ);
  t.Turn();
  EXPECT_EQ(t.gm().g.mode, ModePlay);
  EXPECT_EQ(t.SoundCount("select.wav"), 2);
}

TEST(PauseKeys, ResumeSendsTheTuneOnlyWhenMusicIsOnAndLoaded) {
  struct Case {
    bool bgmOn;
    int bgmLoaded;
    int plays;
  };
  for (Case c : {Case{true, -1, 1}, Case{false, -1, 0}, Case{true, 0, 0}}) {
    Paused s;
    s.gm().g.bgmOn = c.bgmOn;
    s.gm().g.bgmLoaded = c.bgmLoaded;
    s.gm().g.keyReadyFrame[kVkQ] = 0;
    s.Tap(kVkQ);
    s.Turn();
    EXPECT_EQ(s.gm().g.mode, ModePlay);
    EXPECT_EQ(s.MusicCount("play"), c.plays);
  }
}

TEST(PauseDrawing, BandFillsRows140To199BetweenEdgeLinesOn139And200) {
  Paused s;
  GameGlobals& g = s.gm().g;
  g.palette[0] = RGB(200, 100, 50);
  g.palette[1] = RGB(5, 6, 7);
  g.palette[2] = RGB(250, 0, 250);
  s.Turn();
  const Surface& shown = s.p().lastPresented();
  EXPECT_TRUE(RowIs(shown, 139, g.palette[1]));
  EXPECT_TRUE(RowIs(shown, 140, g.palette[0]));
  EXPECT_TRUE(RowIs(shown, 199, g.palette[0]));
  EXPECT_TRUE(RowIs(shown, 200, g.palette[1]));
  for (int y = 140; y < 200; ++y) EXPECT_EQ(shown.At(5, y), g.palette[0]) << y;  // left of the hints
  // Above and below: the stage (an empty canvas reads black).
  EXPECT_TRUE(RowIs(shown, 138, 0));
  EXPECT_TRUE(RowIs(shown, 201, 0));
  // "Pause" at (90,5) and the two hints inside the band.
  EXPECT_TRUE(Shows(shown, g.palette[2], 88, 3, 224, 30));
  int hint1 = LeftmostOf(shown, g.palette[2], 0, 150, 224, 168);
  int hint2 = LeftmostOf(shown, g.palette[2], 0, 170, 224, 190);
  EXPECT_GE(hint1, 19);  // a glyph may reach one pixel left of its position
  EXPECT_LE(hint1, 24);
  EXPECT_GE(hint2, 19);
  EXPECT_LE(hint2, 24);
}

TEST(PauseProgram, PauseThenJumpKeyReturnsToTheTitle) {
  HeadlessScript script;
  script.commandLine = GamesDir() + "/" + kTextGame;
  // After a start-up load every key is ready: Start at turn 1, pause at 5,
  // back to the title at 8.
  script.taps = {{kVkSpace, 1}, {kVkQ, 5}, {kVkSpace, 8}};
  script.maxTurns = 12;
  qvtest::TestGame t(script);
  ModeRecorder rec;
  t.game->observer = &rec;
  Main(*t.game);
  ASSERT_GE(rec.modes.size(), 10u);
  EXPECT_EQ(rec.modes[0], ModePlay);
  EXPECT_EQ(rec.modes[3], ModePlay);
  EXPECT_EQ(rec.modes[4], ModePause);
  EXPECT_EQ(rec.modes[6], ModePause);
  EXPECT_EQ(rec.modes[7], ModeTitle);
  EXPECT_EQ(rec.modes[9], ModeTitle);
  EXPECT_EQ(t.game->g.menuCursor, 0);
}
