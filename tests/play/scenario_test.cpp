// Whole runs through the frame loop on the headless platform with the play fixture games:
// start from the title, play, and end or pause, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "loop/main_loop.h"
#include "play/play_world.h"

using namespace playtest;

namespace {

struct Snapshot {
  int mode, playerX, playerY, timeLeft, menuCursor;
  int walker0, walker1, bouncer0, walker0X;
};

struct Recorder : qv::TurnObserver {
  std::vector<Snapshot> turns;             // index 0 is turn 1
  std::vector<std::vector<uint32_t>> pictures;
  void AfterTurn(qv::Game& game) override {
    const auto& g = game.g;
    turns.push_back({g.mode, g.playerX, g.playerY, g.timeLeft, g.menuCursor, g.walkerState[0], g.walkerState[1],
                     g.bouncerAlive[0], g.walkerX[0]});
    pictures.push_back(game.picture1.pixels);
  }
  // The first turn (counted from 1) after `from` that ends in `mode`.
  std::optional<int> FirstTurnIn(int mode, int from = 1) const {
    for (size_t i = from - 1; i < turns.size(); ++i)
      if (turns[i].mode == mode) return static_cast<int>(i) + 1;
    return std::nullopt;
  }
  const Snapshot& At(int turn) const { return turns.at(turn - 1); }
};

// Starts the program with a fixture game on its command line; the title's Start
// is confirmed by a tap of the jump key in turn 2, so play begins in turn 3.
struct ProgramRun {
  ProgramRun(const char* gameFile, long maxTurns) {
    script.commandLine = qvtest::FixturesDir() + "/" + gameFile;
    script.maxTurns = maxTurns;
    script.taps.push_back({kVkSpace, 2});
  }
  void Go() {
    t = std::make_unique<qvtest::TestGame>(script);
    t->game->observer = &rec;
    qv::Main(*t->game);
  }
  qv::HeadlessScript script;
  std::unique_ptr<qvtest::TestGame> t;
  Recorder rec;
};

// A game made for one test, with the fixtures' tileset, in a fresh folder.
std::string MakeGame(const std::vector<std::string>& rows) {
  std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/play_tiles.bmp", qvtest::ReadFile(qvtest::FixturesDir() + "/play_tiles.bmp"));
  std::string text = "\"Far Edge\",\"play test\",\"play_tiles.bmp\",900,4," + std::to_string(rows.size()) + "," +
                     std::to_string(rows[0].size() / 2) +
                     ",\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"null.mid\"\r\n";
  for (const auto& r : rows) text += r + "\r\n";
  qvtest::WriteFile(dir + "/far.qvg", text);
  return dir + "/far.qvg";
}

// A row of two-digit codes: `fill` everywhere, walls at both ends, `cells` at their columns.
std::string Row(int cols, const char* fill, std::vector<std::pair<int, const char*>> cells = {}) {
  std::vector<std::string> codes(cols, fill);
  codes.front() = codes.back() = "02";
  for (auto [col, code] : cells) codes[col] = code;
  std::string out;
  for (const auto& c : codes) out += c;
  return out;
}

}  // namespace

TEST(PlayScenario, RunningRightReachesTheGoalAndTheClearSequenceBegins) {
  ProgramRun run("play_run.qvg", 120);
  run.script.holds.push_back({kVkRight, 3, 120});
  run.Go();
  ASSERT_EQ(run.rec.At(2).mode, qv::ModePlay);
  EXPECT_EQ(run.rec.At(2).playerX, 96);
  auto hit = run.rec.FirstTurnIn(qv::ModeClearHit);
  ASSERT_TRUE(hit);
  EXPECT_GE(run.rec.At(*hit).playerX + 21, 10 * 32);  // a middle point entered the goal column
  EXPECT_LT(run.rec.At(*hit - 1).playerX + 21, 10 * 32);
  EXPECT_EQ(run.rec.At(*hit + 1).mode, qv::ModeClearShown);
  EXPECT_EQ(run.t->platform->EventsOf(qv::EventKind::MsgBox).size(), 0u);
}

TEST(PlayScenario, RunningLeftIntoTheHazardIsAMiss) {
  ProgramRun run("play_run.qvg", 60);
  run.script.holds.push_back({kVkLeft, 3, 60});
  run.Go();
  auto hit = run.rec.FirstTurnIn(qv::ModeMissHit);
  ASSERT_TRUE(hit);
  EXPECT_LE(run.rec.At(*hit).playerX + 10, 63);
  EXPECT_EQ(run.rec.At(*hit + 1).mode, qv::ModeMissShown);
}

TEST(PlayScenario, AWalkerComingFromTheSideIsAMiss) {
  ProgramRun run("play_walker.qvg", 150);
  run.Go();
  auto hit = run.rec.FirstTurnIn(qv::ModeMissHit);
  ASSERT_TRUE(hit);
  const Snapshot& s = run.rec.At(*hit);
  EXPECT_EQ(s.walker0, 1);  // not stomped
  EXPECT_GT(s.walker0X, s.playerX - 26);
  EXPECT_LE(s.walker0X, s.playerX - 22);
  EXPECT_EQ(run.t->SoundCount("stomp.wav"), 0);
}

TEST(PlayScenario, DroppingOntoAWalkerStompsIt) {
  ProgramRun run("play_stomp.qvg", 100);
  run.Go();
  auto stomped = std::optional<int>();
  for (int turn = 3; turn <= 100 && !stomped; ++turn)
    if (run.rec.At(turn).walker0 == 2) stomped = turn;
  ASSERT_TRUE(stomped);
  EXPECT_EQ(run.t->SoundCount(qvtest::FixturesDir() + "/stomp.wav"), 1);
  EXPECT_LT(run.rec.At(*stomped + 1).playerY, run.rec.At(*stomped).playerY);  // thrown upward
  EXPECT_FALSE(run.rec.FirstTurnIn(qv::ModeMissHit));
  EXPECT_EQ(run.rec.At(100).mode, qv::ModePlay);
  EXPECT_EQ(run.rec.At(100).playerY, 4 * 32);  // standing on the stomped walker's floor
}

TEST(PlayScenario, QuickSaveLeaveAndLoadComesBackWithoutTheEnemiesNearby) {
  ProgramRun run("play_save.qvg", 40);
  run.script.taps.push_back({kVkR, 6});      // quick save
  run.script.taps.push_back({kVkQ, 8});      // pause
  run.script.taps.push_back({kVkSpace, 10}); // pause screen: back to the title
  run.script.taps.push_back({kVkDown, 12});  // cursor on Load
  run.script.taps.push_back({kVkSpace, 14}); // Load
  run.Go();
  ASSERT_EQ(run.rec.At(8).mode, qv::ModePause);
  ASSERT_EQ(run.rec.At(10).mode, qv::ModeTitle);
  ASSERT_EQ(run.rec.At(12).menuCursor, 1);
  ASSERT_EQ(run.rec.At(14).mode, qv::ModePlay);
  const Snapshot& saved = run.rec.At(5);  // the save is the first step of turn 6
  const Snapshot& back = run.rec.At(14);
  EXPECT_EQ(back.playerX, saved.playerX);
  EXPECT_EQ(back.playerY, saved.playerY);
  EXPECT_EQ(back.timeLeft, saved.timeLeft);
  EXPECT_EQ(run.rec.At(3).walker0, 1);
  EXPECT_EQ(back.walker0, 0);   // one cell beside the player: gone
  EXPECT_EQ(back.walker1, 1);   // seven cells away: back at its start
  EXPECT_EQ(back.bouncer0, 0);  // two rows above: removed
  EXPECT_EQ(run.rec.At(15).timeLeft, saved.timeLeft - 1);
  EXPECT_EQ(run.t->platform->EventsOf(qv::EventKind::MsgBox).size(), 0u);
}

TEST(PlayScenario, WalkingOffAnUnwalledMapFreezesThePictureButThePauseKeyStillWorks) {
  ProgramRun run("play_edge.qvg", 60);
  run.script.holds.push_back({kVkRight, 3, 40});
  run.script.taps.push_back({kVkQ, 50});
  run.Go();
  // The first failing turn: the player's box reaches past the last column.
  int firstFailing = -1;
  for (int turn = 3; turn <= 49; ++turn) {
    if (run.rec.At(turn).timeLeft == run.rec.At(turn - 1).timeLeft) {
      firstFailing = turn;
      break;
    }
  }
  ASSERT_GT(firstFailing, 3);
  EXPECT_GT(run.rec.At(firstFailing).playerX + 31, 7 * 32 - 1);
  for (int turn = firstFailing; turn <= 49; ++turn) {
    EXPECT_EQ(run.rec.At(turn).timeLeft, run.rec.At(firstFailing - 1).timeLeft);
    EXPECT_EQ(run.rec.pictures[turn - 1], run.rec.pictures[firstFailing - 2]) << "turn " << turn;
    EXPECT_EQ(run.rec.At(turn).mode, qv::ModePlay);
  }
  EXPECT_EQ(run.rec.At(50).mode, qv::ModePause);  // stored before that frame failed
  EXPECT_EQ(run.rec.pictures[49], run.rec.pictures[48]);
  EXPECT_EQ(run.rec.At(51).mode, qv::ModePause);
  EXPECT_NE(run.rec.pictures[50], run.rec.pictures[49]);  // the pause screen draws
}

// At the right end of the widest map the player's x plus every offset passes 32767;
// the save is written and loads back, and the bouncer far away is kept.
TEST(PlayScenario, AQuickSaveAtTheFarRightOfTheWidestMapLoadsBack) {
  const int cols = 1023;
  ProgramRun run("", 40);
  run.script.commandLine =
      MakeGame({Row(cols, "02"), Row(cols, "00", {{10, "04"}}), Row(cols, "00"), Row(cols, "00", {{1021, "01"}}),
                Row(cols, "02")});
  run.script.taps.push_back({kVkR, 6});
  run.script.taps.push_back({kVkQ, 8});
  run.script.taps.push_back({kVkSpace, 10});
  run.script.taps.push_back({kVkDown, 12});
  run.script.taps.push_back({kVkSpace, 14});
  run.Go();
  ASSERT_EQ(run.rec.At(5).playerX, 32672);
  ASSERT_EQ(run.rec.At(12).menuCursor, 1);  // Load is offered
  EXPECT_EQ(run.rec.At(14).mode, qv::ModePlay);
  EXPECT_EQ(run.rec.At(14).playerX, 32672);
  EXPECT_EQ(run.rec.At(14).playerY, run.rec.At(5).playerY);
  EXPECT_EQ(run.rec.At(14).bouncer0, 1);
  EXPECT_TRUE(run.t->platform->EventsOf(qv::EventKind::MsgBox).empty());
  EXPECT_TRUE(run.t->platform->EventsOf(qv::EventKind::Failure).empty());
}

// In row 1023 the lookups below a box pass 32767 while the positions do not.
TEST(PlayScenario, AWalkerAndThePlayerInRow1023PlayOn) {
  const int rows = 1030, cols = 12;
  std::vector<std::string> map = {Row(cols, "02")};
  while (map.size() < 1023) map.push_back(Row(cols, "00"));
  map.push_back(Row(cols, "00", {{2, "01"}, {4, "02"}, {8, "05"}}));
  while (map.size() < rows) map.push_back(Row(cols, "02"));
  ProgramRun run("", 102);
  run.script.commandLine = MakeGame(map);
  run.Go();
  EXPECT_TRUE(run.t->platform->EventsOf(qv::EventKind::Failure).empty());
  ASSERT_EQ(run.rec.turns.size(), 102u);
  for (int turn = 3; turn <= 102; ++turn) {
    EXPECT_EQ(run.rec.At(turn).mode, qv::ModePlay) << "turn " << turn;
    EXPECT_EQ(run.rec.At(turn).playerY, 1023 * 32) << "turn " << turn;
    if (turn > 3) {
      EXPECT_EQ(run.rec.At(turn).timeLeft, run.rec.At(turn - 1).timeLeft - 1) << "turn " << turn;
    }
  }
  int lowest = 1 << 20, highest = 0;  // the walker walks and turns
  for (const auto& s : run.rec.turns) lowest = std::min(lowest, s.walker0X), highest = std::max(highest, s.walker0X);
  EXPECT_GT(highest - lowest, 32);
}
