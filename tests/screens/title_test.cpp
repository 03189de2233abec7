#include <gtest/gtest.h>

#include <vector>

#include "screens/screens_fixture.h"
#include "screens/screens_pixels.h"
#include "screens/title.h"

using namespace qv;
using namespace screenstest;

namespace {

// The rows the cursor visits under five taps of one key.
std::vector<int> Visit(Screen& s, int vk) {
  std::vector<int> rows{s.gm().g.menuCursor};
  for (int i = 0; i < 5; ++i) {
    s.Tap(vk);
    s.Turn();
    rows.push_back(s.gm().g.menuCursor);
  }
  return rows;
}

}  // namespace

TEST(TitleCursor, SkipsLoadUnlessAGameAndItsSaveExist) {
  struct Case {
    bool loaded, saved;
    int vk;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {false, false, kVkDown, {0, 2, 3, 4, 0, 2}},
      {false, false, kVkUp, {0, 4, 3, 2, 0, 4}},
      {false, true, kVkDown, {0, 2, 3, 4, 0, 2}},  // a save alone does not offer Load
      {true, false, kVkDown, {0, 2, 3, 4, 0, 2}},
      {true, false, kVkUp, {0, 4, 3, 2, 0, 4}},
      {true, true, kVkDown, {0, 1, 2, 3, 4, 0}},
      {true, true, kVkUp, {0, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    Screen s;
    s.gm().g.gameTitle = "Meadow Run";
    s.gm().g.gameLoaded = c.loaded ? 1 : 0;
    if (c.saved) s.MakeSaveFile();
    EXPECT_EQ(Visit(s, c.vk), c.rows) << "loaded " << c.loaded << " saved " << c.saved << " key " << c.vk;
    if (!c.loaded) {
      EXPECT_EQ(s.SoundCount("system/select.wav"), 5);
    }
  }
}

TEST(TitleCursor, HeldKeyRepeatsEveryElevenFramesWithTheSoundEachTime) {
  Screen s;
  s.Hold(kVkDown);
  std::vector<long> moves;
  for (int i = 0; i < 30; ++i) {
    int before = s.gm().g.menuCursor;
    long frame = s.gm().g.frameCount;
    s.Turn();
    if (s.gm().g.menuCursor != before) moves.push_back(frame - 100);
  }
  EXPECT_EQ(moves, (std::vector<long>{0, 11, 22}));
  EXPECT_EQ(s.SoundCount("select.wav"), 3);
}

TEST(TitleCursor, DownAndUpInOneFrameApplyDownFirst) {
  // From Load with no save: down lands on Open, then up skips Load to Start.
  // The other order would end on Open.
  Screen s;
  s.gm().g.gameLoaded = 1;
  s.gm().g.cursorSound = "cursor.wav";
  s.gm().g.menuCursor = 1;
  s.Tap(kVkDown);
  s.Tap(kVkUp);
  s.Turn();
  EXPECT_EQ(s.gm().g.menuCursor, 0);
  EXPECT_EQ(s.SoundCount("cursor.wav"), 2);
}

TEST(TitleConfirm, ActsOnReleaseAndExitWaitsHalfASecond) {
  Screen s;
  s.gm().g.menuCursor = 4;
  s.Hold(kVkSpace);
  s.Turns(40);
  EXPECT_EQ(s.gm().g.mode, ModeTitle);
  EXPECT_EQ(s.gm().g.keyReadyFrame[kVkSpace], 1);  // armed, waiting for the release
  EXPECT_EQ(s.SoundCount("select.wav"), 0);
  s.Release(kVkSpace);
  long before = s.p().nowMs();
  s.Turn();
  EXPECT_EQ(s.gm().g.mode, ModeQuit);
  EXPECT_EQ(s.p().nowMs() - before, 500 + 25);
  EXPECT_EQ(s.SoundCount("select.wav"), 1);
}

TEST(TitleConfirm, StartWithoutAGameDoesNothing) {
  Screen s;
  s.Tap(kVkSpace);
  s.Turn();
  EXPECT_EQ(s.gm().g.mode, ModeTitle);
  EXPECT_TRUE(s.p().EventsOf(qv::EventKind::Sound).empty());
  EXPECT_TRUE(s.p().EventsOf(qv::EventKind::MsgBox).empty());
  // The refresh freed the key: the dropped confirm is not kept for later.
  EXPECT_EQ(s.gm().g.keyReadyFrame[kVkSpace], 100);
}

TEST(TitleConfirm, OptionOpensTheOptionsMenuOnItsFirstRow) {
  Screen s;
  s.gm().g.menuCursor = 3;
  s.Tap(kVkSpace);
  s.Turn();
  EXPECT_EQ(s.gm().g.mode, ModeOptions);
  EXPECT_EQ(s.gm().g.menuCursor, 0);
  EXPECT_EQ(s.SoundCount("select.wav"), 1);
}

TEST(TitleConfirm, StartAndLoadEnterPlayOrStayOnFailure) {
  Screen s;
  s.Load(kSkinGame);
  ASSERT_EQ(s.gm().g.gameLoaded, 1);
  s.Tap(kVkSpace);
  s.Turn();
  EXPECT_EQ(s.gm().g.mode, ModePlay);
  EXPECT_EQ(s.gm().g.playerX, 160);
  EXPECT_EQ(s.SoundCount("decide.wav"), 1);

  // Load of a save that fails its checks: the message, and the title stays.
  Screen t;
  t.Load(kSkinGame);
  t.MakeSaveFile();
  t.gm().g.menuCursor = 1;
  t.Tap(kVkSpace);
  t.Turn();
  EXPECT_EQ(t.gm().g.mode, ModeTitle);
  auto boxes = t.p().EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "セーブデータが不正です。");
  EXPECT_EQ(t.SoundCount("decide.wav"), 0);
}

TEST(TitleOpen, CancelChangesNothingAndAFileShowsAtOnce) {
  const std::string& dir = GamesDir();
  Screen t;
  t.gm().g.menuCursor = 2;
  t.Tap(kVkSpace);
  t.Turn();  // no answer: the dialog is cancelled
  ASSERT_EQ(t.p().EventsOf(qv::EventKind::Dialog).size(), 1u);
  EXPECT_EQ(t.gm().g.gameLoaded, 0);
  EXPECT_EQ(t.p().caption(), "Quorvelin");
  EXPECT_EQ(t.gm().g.menuCursor, 2);

  t.p().script().openAnswers.push_back(dir + "/" + kTextGame);
  t.Tap(kVkSpace);
  long frame = t.gm().g.frameCount;
  t.Turn();
  EXPECT_EQ(t.gm().g.gameLoaded, 1);
  EXPECT_EQ(t.p().caption(), "Meadow Run");
  EXPECT_EQ(t.gm().g.menuCursor, 0);
  EXPECT_TRUE(t.p().EventsOf(qv::EventKind::Sound).empty());  // Open plays no sound
  // The frame that opened the game already shows its tile 11 as the background.
  int m = static_cast<int>(frame % 32);
  int sx = ((1 - m) % 32 + 32) % 32;
  EXPECT_EQ(t.p().lastPresented().At(1, 1), t.gm().picture3.At(352 + sx, sx));

  // A file that cannot be loaded shows the loader's message and keeps the game.
  t.p().script().openAnswers.push_back(dir + "/missing.qvg");
  t.gm().g.menuCursor = 2;
  t.Tap(kVkSpace);
  t.Turn();
  EXPECT_EQ(t.p().EventsOf(qv::EventKind::MsgBox).size(), 1u);
  EXPECT_EQ(t.p().caption(), "Meadow Run");
}

TEST(MenuBackground, TilesMoveDownRightOnTheTitleAndUpRightOnTheOptions) {
  struct Case {
    Mode mode;
    int loaded;
    long frame;
    int dy;  // direction of the vertical motion
  };
  const Case cases[] = {
      {ModeTitle, 0, 100, +1}, {ModeTitle, 1, 131, +1},   {ModeTitle, 1, 127, +1},
      {ModeOptions, 0, 100, -1}, {ModeOptions, 1, 131, -1}, {ModeOptions, 1, 159, -1},
  };
  for (const Case& c : cases) {
    Screen s;
    GameGlobals& g = s.gm().g;
    g.mode = c.mode;
    g.gameLoaded = c.loaded;
    g.menuStyle = 3;  // an unknown style: the background alone
    g.frameCount = c.frame;
    s.gm().picture4 = Numbered(64, 32, 1);
    s.Turn();
    const Surface& shown = s.p().lastPresented();
    int m = static_cast<int>(c.frame % 32);
    int mismatches = 0;
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < 224; ++x) {
        int sx = ((x - m) % 32 + 32) % 32, sy = ((y - c.dy * m) % 32 + 32) % 32;
        if (shown.At(x, y) != s.gm().picture4.At(c.loaded * 32 + sx, sy)) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << "mode " << c.mode << " frame " << c.frame;
  }
}

TEST(TitleStyles, BackdropCoversTheBackgroundUnderTheItems) {
  Screen s;
  GameGlobals& g = s.gm().g;
  g.menuStyle = 1;
  g.menuCursor = 2;
  s.gm().picture3 = Numbered(448, 288, 2);
  s.Turn();
  const Surface& shown = s.p().lastPresented();
  int mismatches = 0;
  for (int y = 0; y < 110; ++y)  // above the items and the dot; no title or version line
    for (int x = 0; x < 224; ++x)
      if (shown.At(x, y) != s.gm().picture3.At(x, y + 64)) ++mismatches;
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(shown.At(80, 170), g.palette[6]);  // the dot on row 2
  EXPECT_EQ(shown.At(80, 130), s.gm().picture3.At(80, 130 + 64));
}

TEST(TitleStyles, TextStylePlacesTitleVersionAndItemColours) {
  const Colour kFill = RGB(250, 0, 250), kGrey = RGB(0, 250, 250);
  struct Case {
    const char* title;
    int left;  // 120 - 12 x characters
  };
  for (Case c : {Case{"ABCDEFGHIJ", 0}, Case{"ABC", 84}, Case{"あいう", 84}}) {
    Screen s;
    GameGlobals& g = s.gm().g;
    g.palette[2] = kFill;
    g.palette[3] = kGrey;
    g.gameTitle = c.title;
    s.gm().picture4 = Solid(32, 32, RGB(10, 20, 30));
    s.Turn();
    const Surface& shown = s.p().lastPresented();
    int titleX = LeftmostOf(shown, kFill, 0, 36, 224, 80);
    EXPECT_GE(titleX, c.left) << c.title;
    EXPECT_LE(titleX, c.left + 6) << c.title;
    int versionX = LeftmostOf(shown, kFill, 0, 94, 224, 115);
    EXPECT_GE(versionX, 55);
    EXPECT_LE(versionX, 60);
    // No game: Start and Load grey, Open in the item colour.
    EXPECT_FALSE(Shows(shown, kFill, 95, 120, 224, 156));
    EXPECT_TRUE(Shows(shown, kGrey, 95, 120, 224, 138));
    EXPECT_TRUE(Shows(shown, kGrey, 95, 140, 224, 158));
    EXPECT_TRUE(Shows(shown, kFill, 95, 160, 224, 178));
    EXPECT_EQ(shown.At(80, 130), g.palette[6]);  // the dot on Start
  }
}

TEST(TitleStyles, SkinDrawsItsSlotsUnderTheirConditions) {
  auto slotColour = [](int k) { return RGB(20 + 10 * k, 255 - 9 * k, 7 * k); };
  // Each slot: a 20x20 area of its own colour, to a place of its own.
  auto prepare = [&](Screen& s, bool samePlace) {
    Surface sheet(17 * 20, 20);
    for (int k = 0; k < 17; ++k) {
      FillBox(sheet, k * 20, 0, k * 20 + 20, 20, slotColour(k));
      int dx = samePlace ? 100 : 10 + (k % 6) * 35, dy = samePlace ? 100 : 10 + (k / 6) * 35;
      s.gm().g.skinRects[k] = SkinRect{Integer(k * 20), Integer(0), Integer(dx), Integer(dy), Integer(20), Integer(20)};
    }
    s.gm().picture3 = sheet;
    s.gm().g.menuStyle = 2;
    s.gm().picture4 = Solid(32, 32, RGB(1, 2, 3));
  };
  auto drawn = [&](Screen& s) {
    std::vector<int> slots;
    for (int k = 0; k < 17; ++k)
      if (s.p().lastPresented().At(10 + (k % 6) * 35 + 5, 10 + (k / 6) * 35 + 5) == slotColour(k)) slots.push_back(k);
    return slots;
  };
  struct Case {
    int cursor;
    bool loaded, saved;
    std::vector<int> slots;
    int last;  // the slot on top when all share one place
  };
  const Case cases[] = {
      {0, true, false, {0, 1, 2, 3}, 3},
      {1, true, false, {0, 1, 4}, 4},
      {1, true, true, {0, 1, 5}, 5},
      {2, true, true, {0, 1, 6}, 6},
      {3, true, false, {0, 1, 3, 7}, 3},
      {4, true, true, {0, 1, 8}, 8},
      {0, false, true, {0, 1, 2}, 2},  // the skin asks about the save alone
  };
  for (const Case& c : cases) {
    for (bool samePlace : {false, true}) {
      Screen s;
      prepare(s, samePlace);
      s.gm().g.gameTitle = "Skin Castle";
      s.gm().g.gameLoaded = c.loaded ? 1 : 0;
      s.gm().g.menuCursor = c.cursor;
      if (c.saved) s.MakeSaveFile();
      s.Turn();
      if (samePlace)
        EXPECT_EQ(s.p().lastPresented().At(105, 105), slotColour(c.last)) << "cursor " << c.cursor;
      else
        EXPECT_EQ(drawn(s), c.slots) << "cursor " << c.cursor << " saved " << c.saved;
    }
  }
}
