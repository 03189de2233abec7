// The play frame: step order, end conditions with their tie-break, pause, quick save, clock, drawing.
#include <gtest/gtest.h>

#include "data/save_file.h"
#include "play/play_frame.h"
#include "play/play_world.h"
#include "play/stage_start.h"

using namespace playtest;
using qv::RuntimeFailure;

namespace {

// StartedWorld puts this colour in palette entry 2. The save notice and the time are drawn with
// it, so counting its pixels in a rectangle tells whether they are on screen.
constexpr qv::Colour kFill = qv::RGB(250, 10, 200);

// One turn as the frame loop runs it: a failure ends the routine, the frame still counts.
bool Turn(World& w) {
  // A RuntimeFailure is turned into the return value; any other exception escapes and fails the
  // test.
  bool failed = false;
  try {
    qv::PlayFrame(w.gm());
  } catch (const RuntimeFailure&) {
    failed = true;
  }
  // Counted after a failure too, so deadlines held as frame numbers, such as the key lock and the
  // save notice, keep coming nearer.
  w.g().frameCount = w.g().frameCount + 1;
  return failed;
}

// Pixels of the fill colour inside a rectangle of the back buffer.
int FillPixels(World& w, int x1, int y1, int x2, int y2) {
  int n = 0;
  // The right and bottom edges are exclusive: 150, 195, 224, 224 covers 74 by 29 pixels.
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      if (w.gm().picture1.At(x, y) == kFill) ++n;
    }
  }
  return n;
}

World StartedWorld(const std::string& map) {
  World w(map);
  w.g().palette[2] = kFill;
  // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and cannot be used
  // in a function that returns a World.
  EXPECT_TRUE(qv::StartStage(w.gm(), false));
  return w;
}

}  // namespace

TEST(PlayFrameEnds, LaterStoresWinTheTieBreak) {
  struct Case { const char* name; bool goal, hazard, enemy, timeUp, pause; qv::Mode want; };
  // Together the pairs fix the order of the stores as pause, enemy, goal, time, hazard, where a
  // later one overwrites an earlier one. Enemy with hazard would show no order, since both give
  // ModeMissHit.
  const Case cases[] = {
      {"nothing", false, false, false, false, false, qv::ModePlay},
      {"goal", true, false, false, false, false, qv::ModeClearHit},
      {"hazard", false, true, false, false, false, qv::ModeMissHit},
      {"enemy", false, false, true, false, false, qv::ModeMissHit},
      {"time", false, false, false, true, false, qv::ModeTimeUpHit},
      {"pause", false, false, false, false, true, qv::ModePause},
      {"goal and enemy", true, false, true, false, false, qv::ModeClearHit},
      {"goal and time", true, false, false, true, false, qv::ModeTimeUpHit},
      {"goal and hazard", true, true, false, false, false, qv::ModeMissHit},
      {"time and enemy", false, false, true, true, false, qv::ModeTimeUpHit},
      {"time and hazard", false, true, false, true, false, qv::ModeMissHit},
      {"pause and goal", true, false, false, false, true, qv::ModeClearHit},
      {"pause and enemy", false, false, true, false, true, qv::ModeMissHit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The player's middle points lie in columns 1 and 2 of row 1.
    std::string row1 = std::string("2") + (c.goal ? '6' : '0') + (c.hazard ? '3' : '0') + "02";
    World w("22222/" + row1 + "/22222");
    // The middle points are at x + 10 and x + 21. From 48 they fall on 58 (column 1, the goal
    // cell) and 69 (column 2, the hazard cell), so one position can touch both.
    w.Place(48, 32);
    w.g().timeLeft = c.timeUp ? 0 : 50;
    if (c.enemy) {
      // This is the last used index, not a count: 0 means one bouncer. It sits exactly on the
      // player, so a step of 2 pixels cannot part them.
      w.g().bouncerLast = 0;
      w.g().bouncerAlive[0] = 1;
      w.g().bouncerX[0] = 48;
      w.g().bouncerY[0] = 32;
      w.g().bouncerDX[0] = 2;
      w.g().bouncerDY[0] = 2;
    }
    w.p().SetKey(kVkQ, c.pause);
    // Read before the turn, because Turn advances the counter and the lock is reckoned from the
    // frame that was played.
    const long frame = w.g().frameCount;
    EXPECT_FALSE(Turn(w));
    EXPECT_EQ(w.g().mode, c.want);
    // A pause taken in the same frame leaves its lock and the paused tune behind.
    EXPECT_EQ(w.g().keyReadyFrame[kVkQ], c.pause ? frame + 30 : qv::kKeyLockStart);
    EXPECT_EQ(w.p().EventsOf(qv::EventKind::Music).size(), c.pause ? 1u : 0u);
    // The clock steps in a frame that ends the stage as well; time is up once it falls below zero,
    // not when it reaches it.
    EXPECT_EQ(w.g().timeLeft, c.timeUp ? -1 : 49);
  }
}

TEST(PlayFrameEnds, AGoalCountsOnlyWhenAMiddlePointIsInItsCell) {
  // The goal in column 3 of row 1; the player stands in row 1.
  struct Case { int x; bool clear; };
  // The goal cell spans x 96 to 127. At 74 the right point is on 95, just short, and at 75 it is
  // on 96. At 117 the left point is on 127, still inside, and at 118 it is on 128, past the cell.
  for (const Case c : {Case{64 + 32 - 22, false}, Case{64 + 32 - 21, true}, Case{96 + 21, true},
                       Case{96 + 22, false}}) {
    SCOPED_TRACE(c.x);
    World w("222222/200602/222222");
    w.Place(c.x, 32);
    // StartStage, which fills timeLeft from timeLimit, is not called here, so the clock is set by
    // hand to keep a time-up out of the result.
    w.g().timeLeft = 50;
    Turn(w);
    EXPECT_EQ(w.g().mode, c.clear ? qv::ModeClearHit : qv::ModePlay);
  }
}

TEST(PlayFrameClock, ATimeLimitOfZeroEndsTheFirstFrameShowingMinusOne) {
  World w("2222/2102/2222");
  w.g().timeLimit = 0;
  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  Turn(w);
  EXPECT_EQ(w.g().mode, qv::ModeTimeUpHit);
  EXPECT_EQ(w.g().timeLeft, -1);
}

TEST(PlayFrameClock, TimeCountsDownToZeroAndEndsOneFrameLater) {
  World w("2222/2102/2222");
  w.g().timeLimit = 3;
  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  // A limit of 3 gives three full frames of play, and the fourth takes the clock to -1 and ends
  // the stage.
  for (int shown : {2, 1, 0}) {
    Turn(w);
    EXPECT_EQ(w.g().timeLeft, shown);
    EXPECT_EQ(w.g().mode, qv::ModePlay);
  }
  Turn(w);
  EXPECT_EQ(w.g().timeLeft, -1);
  EXPECT_EQ(w.g().mode, qv::ModeTimeUpHit);
}

TEST(PlayFramePause, KeyOrFocusLossPausesOnlyAfterTheHoldOff) {
  for (bool byFocus : {false, true}) {
    SCOPED_TRACE(byFocus ? "focus" : "key");
    World w("2222/2102/2222");
    ASSERT_TRUE(qv::StartStage(w.gm(), false));
    if (byFocus) {
      w.p().SetActive(false);
    } else {
      w.p().SetKey(kVkQ, true);
    }
    const long first = w.g().frameCount;
    Turn(w);
    EXPECT_EQ(w.g().mode, qv::ModePause);
    // Losing the focus locks the entry of the pause key as well, so both causes share one
    // hold-off.
    EXPECT_EQ(w.g().keyReadyFrame[kVkQ], first + 30);
    int pausedAt = -1;
    for (int i = 1; i <= 40 && pausedAt < 0; ++i) {
      w.g().mode = static_cast<int>(qv::ModePlay);  // as if resumed
      const long frame = w.g().frameCount;
      Turn(w);
      if (w.g().mode == qv::ModePause) pausedAt = static_cast<int>(frame - first);
    }
    // The lock frame itself still refuses. If first is 100, the lock is 130 and the next pause
    // comes in frame 131.
    EXPECT_EQ(pausedAt, 31);
  }
}

TEST(PlayFramePause, ThePauseBgmGoesOutWhateverTheMusicSwitches) {
  World w("2222/2102/2222");
  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  w.g().bgmOn = false;
  w.g().bgmLoaded = 0;
  // Drops whatever the start sent, so the single Music event counted below comes from the pause.
  w.p().ClearEvents();
  w.p().SetKey(kVkQ, true);
  Turn(w);
  auto music = w.p().EventsOf(qv::EventKind::Music);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].Text("op"), "pause");
}

TEST(PlayFrameSave, HeldSaveKeyWritesEveryFrameAndKeepsTheNoticeSeventyFrames) {
  World w = StartedWorld("22222222/21000002/20000002/20000002/20000002/20000002/20000002/22222222");
  w.p().SetKey(kVkR, true);
  long last = 0;
  for (int i = 0; i < 3; ++i) {
    last = w.g().frameCount;
    EXPECT_FALSE(Turn(w));
  }
  w.p().SetKey(kVkR, false);
  // Each save renews the deadline, so it counts from the last one. With saves in frames 100, 101
  // and 102 the notice is drawn up to frame 171 and is missing from 172 on.
  EXPECT_EQ(w.g().saveShownUntil, last + 70);
  EXPECT_TRUE(qv::SaveFileExists(w.gm()));
  EXPECT_GT(FillPixels(w, 150, 195, 224, 224), 0);

  while (w.g().frameCount < last + 69) Turn(w);
  Turn(w);  // frame last + 69: still shown
  EXPECT_GT(FillPixels(w, 150, 195, 224, 224), 0);
  Turn(w);  // frame last + 70: gone
  EXPECT_EQ(FillPixels(w, 150, 195, 224, 224), 0);
  // Shows that the frame was still drawn, so the zero count above means the notice went and not
  // the whole picture.
  EXPECT_GT(FillPixels(w, 55, 0, 150, 30), 0);  // the time stays
}

TEST(PlayFrameFailure, AFailingFrameKeepsTheLastPictureAndTheClockButStillPauses) {
  // No border: walking right off the map's edge fails every frame from then on.
  World w = StartedWorld("0000/0100/2222");
  // The box covers x to x + 31, here 96 to 127. The first step moves it to 97, so its right side
  // is on 128, which is column 4 of a map whose last column is 3, and the tile lookup fails.
  w.g().playerX = 96;  // the box's right edge on the map's right edge
  w.p().SetKey(kVkRight, true);
  int failedAt = -1;
  for (int i = 0; i < 5 && failedAt < 0; ++i) {
    if (Turn(w)) failedAt = i;
  }
  ASSERT_EQ(failedAt, 0);
  // Taken after the first failing turn, so the three turns that follow must leave both the picture
  // and the clock untouched.
  const auto picture = w.gm().picture1.pixels;
  const int time = w.g().timeLeft;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Turn(w));
  EXPECT_EQ(w.g().timeLeft, time);
  EXPECT_EQ(w.gm().picture1.pixels, picture);
  EXPECT_EQ(w.g().mode, qv::ModePlay);

  w.p().SetKey(kVkQ, true);
  EXPECT_TRUE(Turn(w));
  // The same turn fails and pauses, so the pause check has to run before the failing lookup, while
  // the clock step and the drawing come after it.
  EXPECT_EQ(w.g().mode, qv::ModePause);
}
