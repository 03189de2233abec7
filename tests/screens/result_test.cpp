#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loop/main_loop.h"
#include "gfx/drawing.h"
#include "screens/result.h"
#include "play/stage_start.h"
#include "screens/screens_fixture.h"
#include "screens/screens_pixels.h"

using namespace qv;
using namespace screenstest;

namespace {

constexpr Colour kBand = RGB(201, 202, 203), kEdge = RGB(3, 4, 5), kFill = RGB(250, 0, 250);

// A fixture stage started fresh and ended by play with `hit` in the frame
// before; E, the set-up frame, is the frame of the next turn.
struct Ended : Screen {
  explicit Ended(Mode hit, const char* gameFile = kTextGame) {
    Load(gameFile);
    GameGlobals& g = gm().g;
    g.palette[0] = kBand;
    g.palette[1] = kEdge;
    g.palette[2] = kFill;
    StartStage(gm(), false);
    g.mode = hit;
    E = g.frameCount;
  }
  long E;
  // Runs turns up to and including the one of frame E + n.
  void RunTo(long n) {
    while (gm().g.frameCount <= E + n) Turn();
  }
};

struct Frame {
  int band, fade, mode, cursor;
};

// Turns from the set-up frame to E + last, with keyDown held from E + holdFrom.
std::vector<Frame> Timeline(Ended& s, long last, long holdFrom) {
  std::vector<Frame> frames;
  for (long n = 0; n <= last; ++n) {
    if (n == holdFrom) s.Hold(kVkDown);
    s.Turn();
    const GameGlobals& g = s.gm().g;
    frames.push_back({g.bandHalfHeight, g.fadeStep, g.mode, g.menuCursor});
  }
  return frames;
}

}  // namespace

TEST(ResultClear, SetsUpAndRunsItsTimelineFrameByFrame) {
  Ended s(ModeClearHit);
  s.MakeSaveFile();
  std::vector<Frame> f = Timeline(s, 532, 70);
  const GameGlobals& g = s.gm().g;
  EXPECT_EQ(g.resultStartFrame, s.E + 30);
  EXPECT_EQ(s.SoundCount("clear.wav"), 1);
  EXPECT_EQ(s.MusicCount("stop"), 1);
  EXPECT_FALSE(qvtest::FileExists(s.SavePath()));

  for (long n = 0; n <= 60; ++n) EXPECT_EQ(f[n].band, 0) << n;
  for (long n = 61; n <= 79; ++n) EXPECT_EQ(f[n].band, 2 * (n - 60)) << n;
  EXPECT_EQ(f[200].band, 38);
  for (long n = 0; n <= 75; ++n) EXPECT_EQ(f[n].fade, 0) << n;
  for (long n = 76; n <= 90; ++n) EXPECT_EQ(f[n].fade, n - 75) << n;
  EXPECT_EQ(f[300].fade, 15);
  // The held key is taken from E + 81 on: no save after a clear, so 0 -> 2.
  EXPECT_EQ(f[80].cursor, 0);
  EXPECT_EQ(f[81].cursor, 2);
  EXPECT_EQ(f[530].mode, ModeClearShown);
  EXPECT_EQ(f[531].mode, ModeTitle);
  EXPECT_EQ(f[531].cursor, f[530].cursor);  // the time-out keeps the row
}

TEST(ResultDefeat, TimeOverAndMissRunTheShorterTimeline) {
  for (Mode hit : {ModeTimeUpHit, ModeMissHit}) {
    Ended s(hit);
    std::vector<Frame> f = Timeline(s, 502, 40);
    Mode shown = hit == ModeTimeUpHit ? ModeTimeUpShown : ModeMissShown;
    EXPECT_EQ(s.gm().g.playerFrame, 6);
    EXPECT_EQ(s.SoundCount("miss.wav"), 1);
    EXPECT_EQ(s.MusicCount("stop"), 1);
    EXPECT_EQ(f[30].band, 0);
    EXPECT_EQ(f[31].band, 2);
    EXPECT_EQ(f[49].band, 38);
    EXPECT_EQ(f[45].fade, 0);
    EXPECT_EQ(f[46].fade, 1);
    EXPECT_EQ(f[60].fade, 15);
    EXPECT_EQ(f[50].cursor, 0);
    EXPECT_EQ(f[51].cursor, 2);
    EXPECT_EQ(f[500].mode, shown);
    EXPECT_EQ(f[501].mode, ModeTitle);
  }
}

TEST(ResultDefeat, TheHopComesFromOneRandomDrawRoundedHalfToEven) {
  // A tall open map, so the player is above the line where the dying rule
  // catches it and the first frame's fall is plain: y + vy, then vy + 1.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (Mode hit : {ModeTimeUpHit, ModeMissHit}) {
      Screen s;
      GameGlobals& g = s.gm().g;
      g.tileMap.Redim(20, 8);
      g.mapLastRow = Variant::OfInteger(19);
      g.mapLastCol = 7;
      g.maxFallSpeed = 10;
      g.bouncerLast = -1;
      g.walkerLast = -1;
      g.playerX = 96;
      g.playerY = 200;
      g.mode = hit;
      s.gm().random.Seed(seed);
      Random copy = s.gm().random;
      int n = static_cast<int>(std::nearbyint(-4.0 * static_cast<double>(copy.Next())));
      int hop = n + (hit == ModeTimeUpHit ? -4 : -6);
      s.Turn();
      EXPECT_EQ(g.playerY, 200 + hop) << seed;
      EXPECT_EQ(g.playerVY, hop + 1) << seed;
      EXPECT_GE(n, -4);
      EXPECT_LE(n, 0);
      EXPECT_EQ(s.gm().random.Next(), copy.Next());  // exactly one draw
    }
  }
}

TEST(ResultMenu, ReStartLoadAndReturnMain) {
  // ReStart: a new stage with the decide sound.
  Ended restart(ModeMissHit, kSkinGame);
  restart.RunTo(51);
  restart.gm().g.playerX = 0;
  restart.Tap(kVkSpace);
  restart.Turn();
  EXPECT_EQ(restart.gm().g.mode, ModePlay);
  EXPECT_EQ(restart.gm().g.playerX, 160);
  EXPECT_EQ(restart.SoundCount("decide.wav"), 1);

  // Load with a save that fails its checks: the message, and the sequence goes on.
  Ended load(ModeMissHit, kSkinGame);
  load.MakeSaveFile();
  load.gm().g.menuCursor = 1;  // the stage had been started with Load
  load.RunTo(51);
  load.Tap(kVkSpace);
  load.Turn();
  EXPECT_EQ(load.gm().g.mode, ModeMissShown);
  auto boxes = load.p().EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "セーブデータが不正です。");
  load.RunTo(501);
  EXPECT_EQ(load.gm().g.mode, ModeTitle);

  // Return Main: the title with the cursor on Start.
  Ended back(ModeTimeUpHit, kSkinGame);
  back.RunTo(51);
  back.Tap(kVkUp);  // 0 up to 2
  back.Turn();
  EXPECT_EQ(back.gm().g.menuCursor, 2);
  back.Tap(kVkSpace);
  back.Turn();
  EXPECT_EQ(back.gm().g.mode, ModeTitle);
  EXPECT_EQ(back.gm().g.menuCursor, 0);
}

TEST(ResultMenu, CursorPassesOverLoadWithoutASaveFile) {
  struct Case {
    bool saved;
    int vk;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {false, kVkDown, {0, 2, 0, 2, 0}},
      {false, kVkUp, {0, 2, 0, 2, 0}},
      {true, kVkDown, {0, 1, 2, 0, 1}},
      {true, kVkUp, {0, 2, 1, 0, 2}},
  };
  for (const Case& c : cases) {
    Ended s(ModeMissHit);
    if (c.saved) s.MakeSaveFile();
    s.RunTo(50);  // the menu takes keys from the next frame on
    std::vector<int> rows{s.gm().g.menuCursor};
    for (int i = 0; i < 4; ++i) {
      s.Tap(c.vk);
      s.Turn();
      rows.push_back(s.gm().g.menuCursor);
    }
    EXPECT_EQ(rows, c.rows) << "saved " << c.saved << " key " << c.vk;
  }
}

TEST(ResultMenu, AConfirmInTheTimeOutFrameWins) {
  Ended s(ModeClearHit, kSkinGame);
  s.RunTo(530);
  s.Tap(kVkSpace);  // ReStart, confirmed in the frame of the time-out
  s.Turn();
  EXPECT_EQ(s.gm().g.mode, ModePlay);
  EXPECT_FALSE(Shows(s.p().lastPresented(), kFill, 40, 45, 224, 100));  // no caption
}

TEST(ResultDrawing, BandRowsAndCaptions) {
  struct Case {
    Mode hit;
    long firstBand;  // E + 61 for a clear, E + 31 otherwise
    int captionX, captionY;
  };
  for (Case c : {Case{ModeClearHit, 61, 50, 50}, Case{ModeTimeUpHit, 31, 5, 70}, Case{ModeMissHit, 31, 50, 50}}) {
    Ended s(c.hit);
    s.RunTo(c.firstBand);
    const Surface& first = s.p().lastPresented();
    // Half height 2: fill on rows 178..180, edge lines on 177 and 181.
    EXPECT_EQ(first.At(223, 176) == kBand || first.At(223, 176) == kEdge, false);
    EXPECT_EQ(first.At(223, 177), kEdge);
    for (int y = 178; y <= 180; ++y) EXPECT_EQ(first.At(223, y), kBand) << y;
    EXPECT_EQ(first.At(223, 181), kEdge);
    int captionLeft = LeftmostOf(first, kFill, 0, c.captionY, 224, c.captionY + 40);
    EXPECT_GE(captionLeft, c.captionX) << c.hit;
    EXPECT_LE(captionLeft, c.captionX + 8) << c.hit;

    s.RunTo(c.firstBand + 40);
    const Surface& full = s.p().lastPresented();
    // Half height 38: fill on rows 142..216, edge lines on 141 and 217.
    EXPECT_NE(full.At(223, 140), kBand);
    EXPECT_NE(full.At(223, 140), kEdge);
    EXPECT_EQ(full.At(223, 141), kEdge);
    for (int y = 142; y <= 216; ++y) EXPECT_EQ(full.At(223, y), kBand) << y;
    EXPECT_EQ(full.At(223, 217), kEdge);
    EXPECT_NE(full.At(223, 218), kBand);
    EXPECT_EQ(full.At(60, 160), s.gm().g.palette[6]);  // the dot at full strength on ReStart
  }
}

TEST(ResultDrawing, MenuFadesInFromTheBandColour) {
  Ended s(ModeMissHit);
  s.RunTo(46);
  EXPECT_EQ(s.gm().g.fadeStep, 1);
  EXPECT_EQ(s.p().lastPresented().At(60, 160), BlendColor(s.gm().g.palette[6], kBand, 1));
  EXPECT_EQ(s.gm().picture1.fillColour, BlendColor(s.gm().g.palette[6], kBand, 1));
}

TEST(ResultFailure, ASequenceFailingEveryFrameStillEndsAfterItsTimeOut) {
  // No side walls: the defeated player runs off the right edge, and every
  // frame fails at a tile lookup before it draws anything.
  Screen s;
  GameGlobals& g = s.gm().g;
  g.tileMap.Redim(7, 7);
  for (int col = 0; col < 7; ++col) g.tileMap(6, col) = 2;
  g.mapLastRow = Variant::OfInteger(6);
  g.mapLastCol = 6;
  g.maxFallSpeed = 10;
  g.bouncerLast = -1;
  g.walkerLast = -1;
  g.playerX = 196;
  g.playerY = 160;
  g.playerVX = 4;
  g.mode = ModeMissHit;
  long E = g.frameCount;
  while (g.frameCount <= E + 500) s.Turn();
  EXPECT_EQ(g.mode, ModeMissShown);
  EXPECT_EQ(s.FailureCount(), 501);
  s.Turn();
  EXPECT_EQ(g.mode, ModeTitle);
}
