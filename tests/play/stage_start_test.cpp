// Starting the stage fresh and restoring it from the quick save.
#include <gtest/gtest.h>

#include <set>

#include "core/keyboard.h"
#include "data/save_file.h"
#include "play/play_world.h"
#include "play/player.h"
#include "play/stage_start.h"

using namespace playtest;

namespace {

// Two walkers and two bouncers in a walled room; the start in row 3.
const char* kStageMap =
    "2222222222/"
    "2040000402/"
    "2000000002/"
    "2100500052/"
    "2222222222";

// A failed start reports itself in one message box, so zero means that nothing went wrong on the
// way.
int MessageCount(World& w) { return static_cast<int>(w.p().EventsOf(qv::EventKind::MsgBox).size()); }

}  // namespace

TEST(StageStart, FreshStartPlacesThePlayerAndBringsEveryEnemyBack) {
  World w(kStageMap);
  auto& g = w.g();
  g.timeLimit = 321;
  // From here to the frame count the world is left as an interrupted stage might leave it, so that
  // each value checked below has to come from the start itself.
  g.walkerState[0] = qv::kWalkerStomped;
  g.walkerState[1] = qv::kWalkerGone;
  g.bouncerAlive[1] = 0;
  g.walkerState[2] = 7;  // above walkerLast: left alone
  g.playerVX = 3;
  g.playerVY = -4;
  g.walking = -1;
  g.pose = qv::kPoseAir;
  g.airborne = true;
  g.facing = qv::kFacingLeft;
  g.frameCount = 555;
  g.saveShownUntil = 600;

  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  EXPECT_EQ(g.playerX, 32);
  EXPECT_EQ(g.playerY, 96);
  EXPECT_EQ(g.timeLeft, 321);
  EXPECT_EQ(g.facing, qv::kFacingRight);
  EXPECT_FALSE(static_cast<bool>(g.airborne));
  EXPECT_EQ(g.playerVX, 0);
  EXPECT_EQ(g.playerVY, 0);
  EXPECT_EQ(g.walking, 0);
  EXPECT_EQ(g.pose, qv::kPoseGround);
  // The notice is hidden from the frame stored here on. The old value of 600 would have kept it on
  // screen for 45 more frames.
  EXPECT_EQ(g.saveShownUntil, 555);
  EXPECT_EQ(g.mode, qv::ModePlay);
  for (int i = 0; i <= 1; ++i) {
    EXPECT_EQ(g.walkerState[i], qv::kWalkerActive);
    EXPECT_EQ(g.walkerFrame[i], 1);
    EXPECT_EQ(g.walkerY[i], 96);
    // Bouncer 0 starts 32 pixels right of and 64 above the player, near enough for
    // ClearEnemiesNear to remove it. That it lives shows that a fresh start does not clear the
    // surroundings.
    EXPECT_EQ(g.bouncerAlive[i], 1);
    EXPECT_EQ(g.bouncerY[i], 32);
  }
  // The map is scanned row by row from the left, so index 0 is the leftmost start of its row.
  EXPECT_EQ(g.walkerX[0], 4 * 32);
  EXPECT_EQ(g.walkerX[1], 8 * 32);
  EXPECT_EQ(g.bouncerX[0], 2 * 32);
  EXPECT_EQ(g.bouncerX[1], 7 * 32);
  EXPECT_EQ(g.walkerState[2], 7);
  EXPECT_EQ(MessageCount(w), 0);
}

TEST(StageStart, RandomSpeedsKeepTheirRangesAndTheDrawOrder) {
  // A row of 20 walkers and 20 bouncers.
  World w("2222222222222222222222/2555555555555555555552/2444444444444444444442/2222222222222222222222");
  auto& g = w.g();
  ASSERT_EQ(g.walkerLast, 19);
  ASSERT_EQ(g.bouncerLast, 19);
  std::set<int> dxSeen;
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    w.gm().random.Seed(seed);
    // A second generator with the same seed replays the expected draws: first one for each walker,
    // then for each bouncer its dx followed by its dy. Changing that order in StartStage breaks
    // the comparison.
    qv::Random expected;
    expected.Seed(seed);
    ASSERT_TRUE(qv::StartStage(w.gm(), false));
    for (int i = 0; i <= g.walkerLast; ++i) {
      EXPECT_EQ(g.walkerSpeed[i], static_cast<float>(1.5 + 1.5 * static_cast<double>(expected.Next())));
      EXPECT_GE(g.walkerSpeed[i], 1.5f);
      EXPECT_LT(g.walkerSpeed[i], 3.0f);
    }
    for (int i = 0; i <= g.bouncerLast; ++i) {
      int dx = g.bouncerDX[i], dy = g.bouncerDY[i];
      // Rounding, not truncation, makes 5 reachable: a draw of 0.9 gives 4.7 and so 5. A draw of
      // 0.5 gives 3.5, which goes to the even 4.
      EXPECT_EQ(dx, static_cast<int>(qv::RoundHalfEven(2.0 + 3.0 * static_cast<double>(expected.Next()))));
      int drawnDy;
      // A dy equal to dx is drawn again. With dx 3, a draw of 0.5 gives 3 and is refused. A dx of
      // 5 cannot clash, as dy ends at 4. The number of draws therefore varies from bouncer to
      // bouncer.
      do {
        drawnDy = static_cast<int>(qv::RoundHalfEven(2.0 + 2.0 * static_cast<double>(expected.Next())));
      } while (drawnDy == dx);
      EXPECT_EQ(dy, drawnDy);
      EXPECT_GE(dx, 2);
      EXPECT_LE(dx, 5);
      EXPECT_GE(dy, 2);
      EXPECT_LE(dy, 4);
      EXPECT_NE(dx, dy);
      dxSeen.insert(dx);
    }
    EXPECT_EQ(w.gm().random.Next(), expected.Next());  // nothing else was drawn
  }
  // 50 seeds with 20 bouncers each give 1000 values, enough for both ends of the range to turn up.
  EXPECT_EQ(dxSeen, (std::set<int>{2, 3, 4, 5}));
}

TEST(StageStart, AMapWithoutEnemiesDrawsNoRandomNumber) {
  World w("2222/2102/2222");
  ASSERT_EQ(w.g().walkerLast, -1);
  ASSERT_EQ(w.g().bouncerLast, -1);
  w.gm().random.Seed(99);
  qv::Random expected;
  expected.Seed(99);
  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  // Still the first number of seed 99, so the start has taken none.
  EXPECT_EQ(w.gm().random.Next(), expected.Next());
}

TEST(StageStart, ClearEnemiesNearUsesStrictBounds) {
  struct Case { int dx, dy; int after; };
  // The offsets are enemy minus player. A walker goes when it is less than 64 pixels away across
  // and less than 32 up or down; both must hold, and a distance equal to the bound keeps it.
  const Case walkers[] = {
      {63, 0, 0}, {64, 0, 1}, {-63, 0, 0}, {-64, 0, 1}, {0, 31, 0}, {0, 32, 1}, {0, -31, 0}, {0, -32, 1},
      {63, 31, 0},
  };
  for (const Case& c : walkers) {
    SCOPED_TRACE(testing::Message() << "walker dx " << c.dx << " dy " << c.dy);
    World w("2222/2002/2222");
    auto& g = w.g();
    g.walkerLast = 0;
    g.walkerState[0] = qv::kWalkerActive;
    g.walkerX[0] = 1000;
    g.walkerY[0] = 500;
    // An index of -1 means there are none, which leaves the walker as the one enemy to judge.
    g.bouncerLast = -1;
    g.playerX = 1000 - c.dx;
    g.playerY = 500 - c.dy;
    qv::ClearEnemiesNear(w.gm());
    EXPECT_EQ(g.walkerState[0], c.after);
  }
  // Bouncers have the same bound of 96 in both directions, and reaching it on one axis is enough
  // to be kept, as with -96 and 10.
  const Case bouncers[] = {{95, 95, 0}, {96, 0, 1}, {0, 96, 1}, {-95, -95, 0}, {-96, 10, 1}, {10, -96, 1}};
  for (const Case& c : bouncers) {
    SCOPED_TRACE(testing::Message() << "bouncer dx " << c.dx << " dy " << c.dy);
    World w("2222/2002/2222");
    auto& g = w.g();
    g.walkerLast = -1;
    g.bouncerLast = 0;
    g.bouncerAlive[0] = 1;
    g.bouncerX[0] = 1000;
    g.bouncerY[0] = 500;
    g.playerX = 1000 - c.dx;
    g.playerY = 500 - c.dy;
    qv::ClearEnemiesNear(w.gm());
    EXPECT_EQ(g.bouncerAlive[0], c.after);
  }
}

TEST(StageStart, LoadWithoutASaveFileIsAFailedRestore) {
  World w(kStageMap);
  auto& g = w.g();
  g.walkerState[0] = qv::kWalkerStomped;
  g.playerX = 200;
  g.playerVX = 3;
  ASSERT_FALSE(qv::SaveFileExists(w.gm()));
  EXPECT_FALSE(qv::StartStage(w.gm(), true));
  auto boxes = w.p().EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  // The text says in Japanese that the save data is invalid, and the caption says "warning".
  EXPECT_EQ(boxes[0].Text("text"), "セーブデータが不正です。");
  EXPECT_EQ(boxes[0].Text("caption"), "警告");
  // The enemies were reset before the restore; nothing of the player changed.
  EXPECT_EQ(g.walkerState[0], qv::kWalkerActive);
  EXPECT_EQ(g.playerX, 200);
  EXPECT_EQ(g.playerVX, 3);
}

TEST(StageStart, AFailureInsideTheStartIsCaughtAndReported) {
  World w(kStageMap);
  // Walker 0 is reset before this one is reached. The value is above 32767, so storing it as a
  // position fails, and StartStage turns that into a false result and a message box instead of
  // throwing.
  w.g().walkerStartY[1] = 40000.0f;  // does not fit an Integer position
  EXPECT_FALSE(qv::StartStage(w.gm(), false));
  EXPECT_EQ(MessageCount(w), 1);
  EXPECT_EQ(w.g().walkerState[0], qv::kWalkerActive);  // the reset went as far as it got
}

TEST(StageStart, RestoreBringsBackTheSavedPlaceAndClearsEnemiesNearIt) {
  // Walkers at columns 4 and 8 of row 3; bouncers at columns 2 and 7 of row 1.
  World w(kStageMap);
  auto& g = w.g();
  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  g.playerX = 7 * 32;
  g.playerY = 96;
  g.timeLeft = 444;
  g.airborne = true;
  g.facing = qv::kFacingLeft;
  qv::WriteSaveFile(w.gm());
  ASSERT_TRUE(qv::SaveFileExists(w.gm()));

  // A fresh start overwrites the player's state, so the values checked after the restore can come
  // only from the file.
  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  EXPECT_EQ(g.playerX, 32);
  // Moved on so that the notice deadline checked below can be told from one set by the earlier
  // starts.
  g.frameCount = 900;
  ASSERT_TRUE(qv::StartStage(w.gm(), true));
  EXPECT_EQ(g.playerX, 7 * 32);
  EXPECT_EQ(g.playerY, 96);
  EXPECT_EQ(g.timeLeft, 444);
  EXPECT_TRUE(static_cast<bool>(g.airborne));
  EXPECT_EQ(g.facing, qv::kFacingLeft);
  EXPECT_EQ(g.saveShownUntil, 900);
  EXPECT_EQ(g.walkerState[0], qv::kWalkerActive);   // 96 px to the left
  EXPECT_EQ(g.walkerState[1], qv::kWalkerGone);   // 32 px to the right
  // Distances count from the restored place, 224, 96. Measured from the player's start at 32, 96,
  // this bouncer at 64, 32 would have been within 96 pixels both ways and removed.
  EXPECT_EQ(g.bouncerAlive[0], 1);  // 160 px away
  EXPECT_EQ(g.bouncerAlive[1], 0);  // straight above, 64 px
  EXPECT_EQ(MessageCount(w), 0);
}

TEST(StageStart, TheTuneRestartsOnlyWhenMusicIsOnAndATuneIsLoaded) {
  struct Case { bool bgmOn; int bgmLoaded; bool sent; };
  for (const Case c : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.bgmOn << " " << c.bgmLoaded);
    World w(kStageMap);
    w.g().bgmOn = c.bgmOn;
    w.g().bgmLoaded = c.bgmLoaded;
    // The start succeeds in all three cases, so a stage without music is not a failure.
    ASSERT_TRUE(qv::StartStage(w.gm(), false));
    EXPECT_EQ(!w.p().EventsOf(qv::EventKind::Music).empty(), c.sent);
  }
}

TEST(StageStart, KeysPressedOnTheMenuDoNotCountInTheFirstPlayFrame) {
  World w(kStageMap);
  // A tap stays latched until its key is next queried, and the jump key also confirms the title's
  // Start. If StartStage did not use these taps up, the first frame would show a speed of 1 and a
  // jump at -15.
  w.p().TapKey(kVkSpace);
  w.p().TapKey(kVkRight);
  ASSERT_TRUE(qv::StartStage(w.gm(), false));
  qv::SteerPlayer(w.gm());
  qv::TryJump(w.gm());
  EXPECT_EQ(w.g().playerVX, 0);
  EXPECT_EQ(w.g().playerVY, 0);
}
