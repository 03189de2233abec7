#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "loop/main_loop.h"
#include "support/test_game.h"

using namespace qv;

namespace {

struct Recorder : TurnObserver {
  std::vector<long> frames;
  std::vector<int> modes;
  std::vector<int> cursors;
  void AfterTurn(Game& game) override {
    frames.push_back(game.g.frameCount);
    modes.push_back(game.g.mode);
    cursors.push_back(game.g.menuCursor);
  }
};

struct LoopRun {
  explicit LoopRun(HeadlessScript script) : t(std::move(script)) { t.game->observer = &rec; }
  void Go() { Main(*t.game); }
  size_t FileWrites() const { return t.platform->EventsOf(qv::EventKind::File).size(); }
  std::string ConfigPath() { return t.programDir() + "/system/config.dat"; }
  qvtest::TestGame t;
  Recorder rec;
};

}  // namespace

TEST(FrameLoop, CountsPresentsAndEndsWhenAskedToClose) {
  HeadlessScript s;
  s.maxTurns = 3;
  LoopRun run(s);
  run.Go();
  EXPECT_EQ(run.rec.frames, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(run.rec.modes, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(run.t.platform->presentCount(), 3);  // the closing turn presents nothing
  EXPECT_EQ(run.t.platform->nowMs(), 75);         // 25 ms a turn
  EXPECT_FALSE(run.t.platform->IsWindowOpen());
  EXPECT_EQ(qvtest::ReadFile(run.ConfigPath()), "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n");
  EXPECT_EQ(run.FileWrites(), 1u);
}

TEST(FrameLoop, SecondInstanceEndsAtOnceWithoutWindowOrFiles) {
  HeadlessScript s;
  s.anotherInstance = true;
  s.maxTurns = 3;
  LoopRun run(s);
  run.Go();
  EXPECT_FALSE(run.t.platform->windowShown());
  EXPECT_TRUE(run.rec.frames.empty());
  EXPECT_TRUE(run.t.platform->events().empty());
  EXPECT_FALSE(qvtest::FileExists(run.t.programDir() + "/system"));
}

TEST(FrameLoop, CloseRequestEndsTheProgramInTheSameTurn) {
  HeadlessScript s;
  s.closeTurns = {5};
  s.maxTurns = 50;
  LoopRun run(s);
  run.Go();
  EXPECT_EQ(run.rec.frames.size(), 4u);
  EXPECT_EQ(run.t.platform->presentCount(), 4);
  EXPECT_EQ(run.FileWrites(), 1u);  // the configuration is written once
  auto music = run.t.platform->EventsOf(qv::EventKind::Music);
  ASSERT_EQ(music.size(), 1u);  // the tune is closed even though none was opened
  EXPECT_EQ(music[0].Text("op"), "close");
}

// With no game the first frames must not confirm a row of their own: a cursor
// tap then would exit (Up wraps to Exit) or ask for a game (Down to Open).
TEST(FrameLoop, ACursorTapInTheFirstFramesOnlyMovesTheCursor) {
  for (int vk : {38, 40})
    for (long turn : {2, 3, 4}) {
      SCOPED_TRACE("key " + std::to_string(vk) + " in turn " + std::to_string(turn));
      HeadlessScript s;
      s.taps = {{vk, turn}};
      s.maxTurns = 40;
      LoopRun run(s);
      run.Go();
      EXPECT_EQ(run.rec.frames.size(), 40u);
      EXPECT_EQ(run.rec.modes, std::vector<int>(40, ModeTitle));
      EXPECT_EQ(run.rec.cursors.back(), vk == 38 ? 4 : 2);
      EXPECT_TRUE(run.t.platform->EventsOf(qv::EventKind::Dialog).empty());
    }
}

TEST(FrameLoop, ExitRunsOneMoreTurnAndCloseAfterExitClosesAtOnce) {
  for (bool closeAfterExit : {false, true}) {
    HeadlessScript s;
    // No game: the cursor goes 0, 2, 3, 4 with three downward taps.
    s.taps = {{40, 12}, {40, 14}, {40, 16}, {32, 18}};
    if (closeAfterExit) s.closeTurns = {19};
    s.maxTurns = 100;
    LoopRun run(s);
    run.Go();
    ASSERT_EQ(run.rec.modes.size(), 18u) << closeAfterExit;
    EXPECT_EQ(run.rec.cursors[16], 4);
    EXPECT_EQ(run.rec.modes.back(), ModeQuit);
    EXPECT_EQ(run.t.platform->nowMs(), 18 * 25 + 500);  // the Exit wait
    EXPECT_EQ(run.FileWrites(), 1u);
  }
}

TEST(FrameLoop, FailingRoutineKeepsItsStoresAndTheFrameStillCounts) {
  // From turn 2 on the jump binding is no byte, so the title fails at its key-lock
  // refresh every frame (the configuration cannot set such a binding).
  struct BreakTheJumpKey : Recorder {
    Surface firstPicture;
    void AfterTurn(Game& game) override {
      Recorder::AfterTurn(game);
      if (frames.size() == 1) firstPicture = game.picture1;
      game.g.keyJump = 300;
    }
  };
  HeadlessScript s;
  s.taps = {{40, 12}};
  s.maxTurns = 20;
  LoopRun run(s);
  BreakTheJumpKey rec;
  run.t.game->observer = &rec;
  run.Go();
  EXPECT_EQ(rec.frames.size(), 20u);
  EXPECT_EQ(rec.frames.back(), 20);
  EXPECT_EQ(rec.cursors.back(), 2);  // the cursor move before the failure stayed stored
  auto failures = run.t.platform->EventsOf(qv::EventKind::Failure);
  EXPECT_EQ(failures.size(), 19u);
  EXPECT_EQ(failures[0].Text("routine"), "TitleFrame");
  EXPECT_EQ(failures[0].Number("number"), 6);
  // Nothing was drawn after turn 1: the moved cursor never shows.
  EXPECT_EQ(run.t.platform->lastPresented().pixels, rec.firstPicture.pixels);
}

// A frame that runs out of memory fails like any frame: reported as 7, and
// the program goes on and ends normally.
TEST(FrameLoop, AFrameThatRunsOutOfMemoryIsAFrameFailure) {
  struct StarvedPlatform : HeadlessPlatform {
    using HeadlessPlatform::HeadlessPlatform;
    void DrawText(Surface& dest, int x, int y, int size, Colour colour, const std::string& utf8) override {
      if (turn() >= 3 && turn() <= 5) throw std::bad_alloc();
      HeadlessPlatform::DrawText(dest, x, y, size, colour, utf8);
    }
    void DrawOutlinedText(Surface& dest, int x, int y, int size, Colour outline, Colour fill,
                          const std::string& utf8) override {
      if (turn() >= 3 && turn() <= 5) throw std::bad_alloc();
      HeadlessPlatform::DrawOutlinedText(dest, x, y, size, outline, fill, utf8);
    }
  };
  HeadlessScript s;
  s.programDir = qvtest::MakeTempDir();
  s.maxTurns = 8;
  StarvedPlatform platform(s);
  Game game(platform);
  Recorder rec;
  game.observer = &rec;
  Main(game);
  EXPECT_EQ(rec.frames, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8}));
  auto failures = platform.EventsOf(qv::EventKind::Failure);
  ASSERT_EQ(failures.size(), 3u);
  for (const HeadlessEvent& f : failures) {
    EXPECT_EQ(f.Text("routine"), "TitleFrame");
    EXPECT_EQ(f.Number("number"), 7);
    EXPECT_EQ(f.Text("description"), "Out of memory");
  }
  EXPECT_EQ(qvtest::ReadFile(s.programDir + "/system/config.dat"), "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n");
}

TEST(FrameLoop, ABindingInTheConfigurationThatIsNoKeyKeepsItsDefault) {
  HeadlessScript s;
  s.programDir = qvtest::MakeTempDir();
  qvtest::WriteFile(s.programDir + "/system/config.dat", "#TRUE#,#TRUE#,300,88,37,39,40,38,81,82,\"\"\r\n");
  s.taps = {{40, 12}};
  s.maxTurns = 20;
  LoopRun run(s);
  run.Go();
  EXPECT_TRUE(run.t.platform->EventsOf(qv::EventKind::Failure).empty());
  EXPECT_EQ(run.t.platform->EventsOf(qv::EventKind::Problem).size(), 1u);
  EXPECT_EQ(run.rec.cursors.back(), 2);
  const Surface& shown = run.t.platform->lastPresented();
  EXPECT_LT(std::count(shown.pixels.begin(), shown.pixels.end(), 0u), 224 * 224);  // the title is drawn
  EXPECT_EQ(qvtest::ReadFile(run.ConfigPath()), "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n");
}

TEST(FrameLoop, DevelopSwitchShowsItsMessageOnly) {
  struct Case {
    std::string commandLine;
    bool message;
  };
  for (const Case& c : {Case{"/develop", true}, Case{"", false}}) {
    HeadlessScript s;
    s.commandLine = c.commandLine;
    s.maxTurns = 2;
    LoopRun run(s);
    run.Go();
    auto boxes = run.t.platform->EventsOf(qv::EventKind::MsgBox);
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u) << c.commandLine;
    if (c.message) {
      EXPECT_EQ(boxes[0].Text("text"), "開発者向けモードで起動しています。");
      EXPECT_EQ(boxes[0].Text("caption"), "Quorvelin " QV_VERSION);
      EXPECT_EQ(boxes[0].Text("icon"), "information");
    }
    EXPECT_EQ(run.rec.frames.front(), 1);  // no load tried: the count starts at 0
  }
}

TEST(FrameLoop, CapitalDevelopSwitchIsAGamePath) {
  HeadlessScript s;
  s.commandLine = "/DEVELOP";
  s.maxTurns = 1;
  LoopRun run(s);
  run.Go();
  auto boxes = run.t.platform->EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("caption"), "エラー");  // the loader's failure
  EXPECT_EQ(run.rec.frames.front(), 101);
}
