/*
 * Drives the options screen turn by turn through the shared screen fixture and checks cursor
 * movement, switching, drawing and the configuration written at exit. The screen tests start in
 * options mode, queue key input, run a turn, then read the game's globals, the logged sound events
 * and the last presented picture. Input has to be queued before the turn meant to see it, and
 * tests may set globals directly to reach a row or style. The closing test instead runs the whole
 * main loop from a scripted start, with an observer noting the mode after each turn.
 */
#include <gtest/gtest.h>

#include <vector>

#include "loop/main_loop.h"
#include "screens/options.h"
#include "screens/screens_fixture.h"
#include "screens/screens_pixels.h"

using namespace qv;
using namespace screenstest;

namespace {

struct Options : Screen {
  Options() { gm().g.mode = ModeOptions; }
};

// Entry i holds the mode after turn i + 1, so the effect of a tap at turn 16 is found in
// modes[15].
struct ModeRecorder : TurnObserver {
  std::vector<int> modes;
  void AfterTurn(Game& game) override { modes.push_back(game.g.mode); }
};

}  // namespace

TEST(OptionsCursor, WrapsOverItsThreeRows) {
  // The cursor starts on row 0, so three downward taps give 1, 2, 0 and three upward taps give 2,
  // 1, 0.
  for (auto [vk, rows] : {std::pair{kVkDown, std::vector<int>{1, 2, 0}}, std::pair{kVkUp, std::vector<int>{2, 1, 0}}}) {
    Options s;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
      s.Tap(vk);
      s.Turn();
      seen.push_back(s.gm().g.menuCursor);
    }
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(s.SoundCount("select.wav"), 3);
  }
}

TEST(OptionsConfirm, SwitchesActOnThePressAndTheSoundFollowsTheSwitch) {
  Options s;
  GameGlobals& g = s.gm().g;
  s.Tap(kVkSpace);
  s.Turn();
  EXPECT_FALSE(static_cast<bool>(g.soundOn));
  EXPECT_EQ(s.SoundCount("select.wav"), 0);  // switched off first: silent
  EXPECT_TRUE(Shows(s.p().lastPresented(), g.palette[5], 148, 160, 224, 178));  // "OFF"
  EXPECT_FALSE(Shows(s.p().lastPresented(), g.palette[4], 148, 160, 224, 178));
  s.Tap(kVkSpace);
  s.Turn();
  EXPECT_TRUE(static_cast<bool>(g.soundOn));
  EXPECT_EQ(s.SoundCount("select.wav"), 1);
  EXPECT_TRUE(Shows(s.p().lastPresented(), g.palette[4], 148, 160, 224, 178));  // "ON"

  // Setting the cursor directly avoids a move, which would play its own select sound. The BGM
  // state is drawn 20 pixels below the SOUND state, hence rows 180 to 198.
  g.menuCursor = 1;
  s.Tap(kVkSpace);
  s.Turn();
  EXPECT_FALSE(static_cast<bool>(g.bgmOn));
  EXPECT_TRUE(s.p().EventsOf(qv::EventKind::Music).empty());  // the tune waits for the next stage start
  EXPECT_TRUE(Shows(s.p().lastPresented(), g.palette[5], 148, 180, 224, 198));
}

TEST(OptionsConfirm, HeldJumpKeySwitchesEveryThirtyOneFrames) {
  Options s;
  s.Hold(kVkSpace);
  std::vector<long> switches;
  for (int i = 0; i < 70; ++i) {
    // Switch state and frame number are both read before the turn, because the turn changes them.
    // Subtracting 100 counts from the first frame of the test, so a switch in that frame is
    // recorded as 0.
    bool before = static_cast<bool>(s.gm().g.soundOn);
    long frame = s.gm().g.frameCount;
    s.Turn();
    if (static_cast<bool>(s.gm().g.soundOn) != before) switches.push_back(frame - 100);
  }
  EXPECT_EQ(switches, (std::vector<long>{0, 31, 62}));
}

TEST(OptionsConfirm, OkReturnsToOptionAndAHeldKeyReopensAfterItsHoldOff) {
  struct Case {
    int heldFrames;
    Mode after;
    int cursor;
  };
  // Released within the 30-frame lock: the title never arms. Held longer: the
  // title arms and performs Option on the release.
  for (Case c : {Case{20, ModeTitle, 3}, Case{40, ModeOptions, 0}}) {
    Options s;
    s.gm().g.menuCursor = 2;
    s.Hold(kVkSpace);
    s.Turn();
    EXPECT_EQ(s.gm().g.mode, ModeTitle);
    EXPECT_EQ(s.gm().g.menuCursor, 3);
    // The turn that chose OK was already one held frame, so 20 held frames mean 19 more turns
    // here, with the release seen in the 21st.
    s.Turns(c.heldFrames - 1);
    s.Release(kVkSpace);
    s.Turn();
    EXPECT_EQ(s.gm().g.mode, c.after) << c.heldFrames;
    EXPECT_EQ(s.gm().g.menuCursor, c.cursor) << c.heldFrames;
  }
}

TEST(OptionsDrawing, TheDotUsesTheFillColourTheTitleLeft) {
  Options s;
  // A colour unlike the palette's shows that the screen neither picks its own fill for the dot nor
  // changes the one it found.
  s.gm().picture1.fillColour = RGB(9, 9, 9);
  s.gm().g.menuCursor = 1;
  s.Turn();
  EXPECT_EQ(s.p().lastPresented().At(40, 190), RGB(9, 9, 9));           // interior
  EXPECT_EQ(s.p().lastPresented().At(40, 185), s.gm().g.palette[6]);    // edge
  EXPECT_EQ(s.gm().picture1.fillColour, RGB(9, 9, 9));
}

TEST(OptionsDrawing, BackdropComesFromTheSecondSheetArea) {
  Options s;
  s.gm().g.menuStyle = 1;
  s.gm().picture3 = Numbered(448, 288, 3);
  s.Turn();
  int mismatches = 0;
  // Screen pixel (0, 0) must come from sheet pixel (224, 64). Mismatches are counted so that a
  // wrong offset gives one failure rather than thousands.
  for (int y = 0; y < 105; ++y)
    for (int x = 0; x < 224; ++x)
      if (s.p().lastPresented().At(x, y) != s.gm().picture3.At(224 + x, 64 + y)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST(OptionsDrawing, SkinDrawsItsSlotsUnderTheirConditionsInOrder) {
  auto slotColour = [](int k) { return RGB(20 + 10 * k, 255 - 9 * k, 7 * k); };
  struct Case {
    int cursor;
    bool soundOn, bgmOn;
    std::vector<int> slots;
    int last;
  };
  // Slots 10 and 11 go with SOUND off, 11 when the cursor is on that row; 13 and 14 do the same
  // for BGM.
  const Case cases[] = {
      {0, true, true, {0, 9, 12}, 12},
      {0, false, false, {0, 9, 11, 13}, 13},
      {1, false, true, {0, 9, 10, 15}, 10},  // 15 first, then 10
      {1, true, false, {0, 9, 14}, 14},
      {2, false, false, {0, 9, 10, 13, 16}, 13},
  };
  for (const Case& c : cases) {
    // Spread out, the slots show which ones are drawn; stacked on one spot, they show which is
    // drawn last, since it covers the others.
    for (bool samePlace : {false, true}) {
      Options s;
      Surface sheet(17 * 20, 20);
      for (int k = 0; k < 17; ++k) {
        FillBox(sheet, k * 20, 0, k * 20 + 20, 20, slotColour(k));
        // The spread layout has six columns 35 pixels apart, so the 20-pixel boxes never overlap:
        // slot 16 lands at (150, 80) and is sampled at (155, 85).
        int dx = samePlace ? 100 : 10 + (k % 6) * 35, dy = samePlace ? 100 : 10 + (k / 6) * 35;
        s.gm().g.skinRects[k] = SkinRect{Integer(k * 20), Integer(0), Integer(dx), Integer(dy), Integer(20), Integer(20)};
      }
      s.gm().picture3 = sheet;
      s.gm().picture4 = Solid(32, 32, RGB(1, 2, 3));
      GameGlobals& g = s.gm().g;
      g.menuStyle = 2;
      g.menuCursor = c.cursor;
      g.soundOn = c.soundOn;
      g.bgmOn = c.bgmOn;
      s.Turn();
      const Surface& shown = s.p().lastPresented();
      if (samePlace) {
        EXPECT_EQ(shown.At(105, 105), slotColour(c.last)) << "cursor " << c.cursor;
        continue;
      }
      std::vector<int> drawn;
      // Slots are collected by number, not in drawing order, so {0, 9, 10, 15} says nothing about
      // 15 coming before 10; the stacked pass checks that.
      for (int k = 0; k < 17; ++k)
        if (shown.At(10 + (k % 6) * 35 + 5, 10 + (k / 6) * 35 + 5) == slotColour(k)) drawn.push_back(k);
      EXPECT_EQ(drawn, c.slots) << "cursor " << c.cursor;
    }
  }
}

TEST(OptionsProgram, SoundSwitchedOffIsWrittenAtExit) {
  HeadlessScript script;
  // No game: two downward taps reach Option (0, 2, 3), the jump key opens
  // the options menu and switches SOUND off; then the window is closed.
  script.taps = {{kVkDown, 12}, {kVkDown, 14}, {kVkSpace, 16}, {kVkSpace, 18}};
  script.closeTurns = {20};
  script.maxTurns = 100;
  qvtest::TestGame t(script);
  ModeRecorder rec;
  t.game->observer = &rec;
  Main(*t.game);
  // Stops the test here if the run ended early, before modes[15] is read.
  ASSERT_GE(rec.modes.size(), 18u);
  EXPECT_EQ(rec.modes[15], ModeOptions);
  EXPECT_FALSE(static_cast<bool>(t.game->g.soundOn));
  // Read only after the main loop has returned; the first field carries the SOUND switch, while
  // the second stays #TRUE#.
  EXPECT_EQ(qvtest::ReadFile(t.programDir() + "/system/config.dat"),
            "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n");
}
