// Files dropped on the window: the title menu loads a game file as Open
// would; every other screen ignores drops and forgets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/keys.h"
#include "loop/main_loop.h"
#include "core/values.h"
#include "support/test_game.h"

using namespace qv;

namespace {

struct TurnRecord {
  int mode;
  int loaded;
  int cursor;
  std::string title;
  std::string caption;
  Surface frame;
};

struct Recorder : TurnObserver {
  HeadlessPlatform* platform = nullptr;
  std::vector<TurnRecord> turns;  // turns[t - 1] is turn t
  void AfterTurn(Game& game) override {
    turns.push_back({game.g.mode, game.g.gameLoaded, game.g.menuCursor, game.g.gameTitle, platform->caption(),
                     platform->lastPresented()});
  }
};

// A folder with two games (one named in capitals) and a file that is no game.
struct DropFolder {
  DropFolder() {
    namespace fs = std::filesystem;
    fs::copy_file(qvtest::FixturesDir() + "/play_run.qvg", dir + "/Play Run.QVG");
    fs::copy_file(qvtest::FixturesDir() + "/play_edge.qvg", dir + "/edge.qvg");
    fs::copy_file(qvtest::FixturesDir() + "/play_tiles.bmp", dir + "/play_tiles.bmp");
    qvtest::WriteFile(dir + "/broken.qvg", "\"Broken\",\"no map follows\"\r\n");
  }
  std::string dir = qvtest::MakeTempDir();
  std::string run() const { return dir + "/Play Run.QVG"; }
  std::string edge() const { return dir + "/edge.qvg"; }
};

struct DropRun {
  explicit DropRun(HeadlessScript script) : t(std::move(script)) {
    rec.platform = t.platform.get();
    t.game->observer = &rec;
    Main(*t.game);
  }
  const TurnRecord& turn(long n) const { return rec.turns.at(n - 1); }
  qvtest::TestGame t;
  Recorder rec;
};

// The menu background's pixel at (x, y) of a title frame drawn at `frameCount`,
// from strip tile `stripX` (0 built-in, 32 the game's).
Colour BackgroundPixel(const Surface& strip, int stripX, long frameCount, int x, int y) {
  int m = static_cast<int>(frameCount % 32);
  return strip.At(stripX + (x - m + 32) % 32, (y - m + 32) % 32);
}

}  // namespace

TEST(DroppedFile, AGameFileDroppedOnTheTitleLoadsAsIfOpenedAndShowsInThatFrame) {
  DropFolder files;
  HeadlessScript s;
  s.taps = {{kVkDown, 12}};                                     // cursor to Open: loading puts it back on Start
  s.drops = {{files.dir + "/broken.qvg", 13},                 // the loader's message, nothing loaded
             {files.dir + "/play_tiles.bmp", 14},             // no game file: ignored
             {files.dir + "/notes.txt", 15},                  // of several at once the first game file counts
             {files.run(), 15},
             {files.edge(), 15}};
  s.maxTurns = 18;
  DropRun run(s);

  auto messages = run.t.platform->EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].turn, 13);
  EXPECT_EQ(messages[0].Text("text").substr(0, messages[0].Text("text").find('\n')),
            "62 ： Input past end of file (broken.qvg, line 2)");
  EXPECT_EQ(run.turn(12).cursor, 2);
  EXPECT_EQ(run.turn(14).loaded, 0);
  EXPECT_EQ(run.turn(14).caption, "Quorvelin");

  const TurnRecord& loaded = run.turn(15);
  EXPECT_EQ(loaded.mode, ModeTitle);
  EXPECT_EQ(loaded.loaded, 1);
  EXPECT_EQ(loaded.title, "Play Run");
  EXPECT_EQ(loaded.caption, "Play Run");
  EXPECT_EQ(loaded.cursor, 0);
  for (long t = 16; t <= 18; ++t) EXPECT_EQ(run.turn(t).title, "Play Run") << "turn " << t;

  // Turn 15 drew its frame with frameCount 14, already on the game's background tile.
  const Surface& strip = run.t.game->picture4;
  bool tilesDiffer = false;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 24; ++x) {
      Colour game = BackgroundPixel(strip, 32, 14, x, y);
      tilesDiffer = tilesDiffer || game != BackgroundPixel(strip, 0, 14, x, y);
      ASSERT_EQ(loaded.frame.At(x, y), game) << "at " << x << "," << y;
    }
  }
  EXPECT_TRUE(tilesDiffer) << "the fixture's tile cannot be told from the built-in one";
}

TEST(DroppedFile, DropsDuringPlayAndPauseAreForgottenNotLoadedOnTheTitle) {
  DropFolder files;
  HeadlessScript s;
  s.commandLine = files.run();
  s.taps = {{kVkSpace, 2}, {kVkQ, 6}, {kVkSpace, 8}};  // Start, pause, back to the title
  s.drops = {{files.edge(), 4}, {files.edge(), 7}, {files.edge(), 12}};
  s.maxTurns = 13;
  DropRun run(s);

  EXPECT_EQ(run.turn(4).mode, ModePlay);
  EXPECT_EQ(run.turn(7).mode, ModePause);
  for (long t = 9; t <= 11; ++t) {
    EXPECT_EQ(run.turn(t).mode, ModeTitle) << "turn " << t;
    EXPECT_EQ(run.turn(t).title, "Play Run") << "turn " << t;
  }
  EXPECT_EQ(run.turn(12).title, "Play Edge") << "a drop on the title still loads";
  EXPECT_EQ(run.turn(12).caption, "Play Edge");
}
