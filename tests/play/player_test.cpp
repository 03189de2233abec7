// The player's run, jump and fall against the tile map.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "play/play_world.h"
#include "play/player.h"

using namespace playtest;
using qv::RuntimeFailure;

namespace {

// A wide room: walls all round, floor under row 6.
const char* kRoom =
    "2222222222222222/"
    "2000000000000002/"
    "2000000000000002/"
    "2000000000000002/"
    "2000000000000002/"
    "2000000000000002/"
    "2000000000000002/"
    "2222222222222222";
constexpr int kFloorY = 6 * 32;  // top of a player standing on the floor

std::vector<int> RunSpeeds(World& w, int frames) {
  std::vector<int> speeds;
  for (int i = 0; i < frames; ++i) {
    StepPlayer(w.gm());
    speeds.push_back(w.g().playerVX);
  }
  return speeds;
}

}  // namespace

TEST(PlayerRun, SpeedRampsUpToTheLimitAndFallsOffAfterRelease) {
  World w(kRoom);
  w.Place(5 * 32, kFloorY);
  w.p().SetKey(kVkRight, true);
  EXPECT_EQ(RunSpeeds(w, 5), (std::vector<int>{1, 2, 3, 4, 4}));
  EXPECT_EQ(w.g().facing, qv::kFacingRight);
  EXPECT_EQ(w.g().walking, -1);
  w.p().SetKey(kVkRight, false);
  EXPECT_EQ(RunSpeeds(w, 5), (std::vector<int>{3, 2, 1, 0, 0}));
  EXPECT_EQ(w.g().walking, 0);
  EXPECT_EQ(w.g().playerX, 5 * 32 + 1 + 2 + 3 + 4 + 4 + 3 + 2 + 1);
  EXPECT_EQ(w.g().playerY, kFloorY);
}

TEST(PlayerRun, BothRunKeysRunLeftAndTheRightKeyIsNotQueried) {
  World w(kRoom);
  w.Place(5 * 32, kFloorY);
  w.p().SetKey(kVkLeft, true);
  w.p().SetKey(kVkRight, true);
  EXPECT_EQ(RunSpeeds(w, 3), (std::vector<int>{-1, -2, -3}));
  EXPECT_EQ(w.g().facing, qv::kFacingLeft);

  // A tap of the right key while the left one is held stays latched, unseen.
  w.p().SetKey(kVkRight, false);
  w.p().TapKey(kVkRight);
  StepPlayer(w.gm());
  EXPECT_EQ(w.g().playerVX, -4);
  w.p().SetKey(kVkLeft, false);
  StepPlayer(w.gm());
  EXPECT_EQ(w.g().playerVX, -3);  // the latched tap counts now
  EXPECT_EQ(w.g().facing, qv::kFacingRight);
}

TEST(PlayerRun, RunningAgainstAWallKeepsThePlayerInPlace) {
  struct Case { int x; int key; };
  for (const Case c : {Case{32, kVkLeft}, Case{14 * 32, kVkRight}}) {
    SCOPED_TRACE(c.x);
    World w(kRoom);
    w.Place(c.x, kFloorY);
    w.p().SetKey(c.key, true);
    for (int i = 0; i < 6; ++i) {
      StepPlayer(w.gm());
      EXPECT_EQ(w.g().playerX, std::clamp(c.x, 32, 14 * 32));
      EXPECT_EQ(w.g().playerVX, 0);
    }
  }
}

TEST(PlayerRun, WithoutARunKeyTheSpeedFallsOffInTheAirToo) {
  World w(kRoom);
  w.Place(5 * 32, 2 * 32);
  w.g().airborne = true;
  w.g().playerVX = -3;
  w.g().walking = -1;
  qv::SteerPlayer(w.gm());
  EXPECT_EQ(w.g().playerVX, -2);
  EXPECT_EQ(w.g().walking, 0);
  // A run key in the air changes speed and facing but not the walking flag.
  w.p().SetKey(kVkRight, true);
  qv::SteerPlayer(w.gm());
  EXPECT_EQ(w.g().playerVX, -1);
  EXPECT_EQ(w.g().facing, qv::kFacingRight);
  EXPECT_EQ(w.g().walking, 0);
}

TEST(PlayerJump, RisesOneHundredTwentyPixelsThenFallsAtUpToTen) {
  World w(kRoom);
  w.Place(5 * 32, kFloorY);
  w.p().TapKey(kVkSpace);
  int highest = kFloorY, fastestFall = 0, frames = 0;
  for (; frames < 200; ++frames) {
    StepPlayer(w.gm());
    highest = std::min<int>(highest, w.g().playerY);
    fastestFall = std::max<int>(fastestFall, w.g().playerVY);
    if (frames > 0 && w.g().playerY == kFloorY && !w.g().airborne) break;
  }
  EXPECT_EQ(highest, kFloorY - 120);
  EXPECT_EQ(fastestFall, 10);
  EXPECT_EQ(w.SoundCount("/games/play/jump.wav"), 1);
  EXPECT_EQ(w.g().pose, qv::kPoseGround);
  EXPECT_LT(frames, 200);
}

TEST(PlayerJump, HeldKeyJumpsAgainAfterLanding) {
  World w(kRoom);
  w.Place(5 * 32, kFloorY);
  w.p().SetKey(kVkSpace, true);
  int jumps = 0;
  for (int i = 0; i < 80; ++i) {
    StepPlayer(w.gm());
    if (w.g().playerVY == -14) ++jumps;  // the frame after each take-off
  }
  EXPECT_GE(jumps, 2);
  EXPECT_EQ(w.SoundCount("jump.wav"), jumps);
}

TEST(PlayerJump, AWallSixteenPixelsAboveEitherTopCornerRefusesTheJump) {
  struct Case { const char* row5; int x; bool jumps; };
  const Case cases[] = {
      {"2000020000000002", 5 * 32, false},   // directly above
      {"2000002000000002", 5 * 32 + 8, false},  // above the right corner only
      {"2000200000000002", 5 * 32, true},      // above the neighbour column only
      {"2000200000000002", 5 * 32 - 8, false},  // above the left corner only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row5);
    SCOPED_TRACE(c.x);
    World w(std::string("2222222222222222/2000000000000002/2000000000000002/2000000000000002/"
                        "2000000000000002/") + c.row5 + "/2000000000000002/2222222222222222");
    w.Place(c.x, kFloorY);
    w.p().TapKey(kVkSpace);
    qv::TryJump(w.gm());
    EXPECT_EQ(w.g().playerVY, c.jumps ? -15 : 0);
    EXPECT_EQ(w.g().pose, c.jumps ? 2 : 0);
    EXPECT_EQ(w.SoundCount("jump.wav"), c.jumps ? 1 : 0);
  }
}

TEST(PlayerJump, NoJumpWhileAirborne) {
  World w(kRoom);
  w.Place(5 * 32, kFloorY);
  w.g().airborne = true;
  w.p().SetKey(kVkSpace, true);
  qv::TryJump(w.gm());
  EXPECT_EQ(w.g().playerVY, 0);
}

TEST(PlayerJump, CeilingBumpPutsTheTopUnderTheWallAndTheFallBegins) {
  // Ceiling in row 4, one empty row above the standing player.
  World w("22222222/20000002/20000002/20000002/22222222/20000002/20000002/22222222");
  w.Place(3 * 32, kFloorY);
  w.p().TapKey(kVkSpace);
  StepPlayer(w.gm());  // 192 -> 177
  StepPlayer(w.gm());  // 177 -> 163
  EXPECT_EQ(w.g().playerY, 163);
  StepPlayer(w.gm());  // 163 -> 150 enters row 4
  EXPECT_EQ(w.g().playerY, 160);
  EXPECT_EQ(w.g().playerVY, 0);
  EXPECT_EQ(w.g().pose, qv::kPoseAir);
  EXPECT_TRUE(static_cast<bool>(w.g().airborne));
  for (int i = 0; i < 20; ++i) StepPlayer(w.gm());
  EXPECT_EQ(w.g().playerY, kFloorY);
}

TEST(PlayerFall, StandingStillRepeatsATwoFrameCycle) {
  World w(kRoom);
  w.Place(5 * 32, kFloorY);
  std::vector<bool> airborne;
  for (int i = 0; i < 4; ++i) {
    StepPlayer(w.gm());
    airborne.push_back(static_cast<bool>(w.g().airborne));
    EXPECT_EQ(w.g().playerY, kFloorY);
  }
  EXPECT_EQ(airborne, (std::vector<bool>{true, false, true, false}));

  // The jump key counts only in a frame that follows a landing; a tap in an
  // airborne frame is used up by that frame's query.
  StepPlayer(w.gm());  // airborne again
  w.p().TapKey(kVkSpace);
  StepPlayer(w.gm());  // lands
  EXPECT_EQ(w.g().playerY, kFloorY);
  StepPlayer(w.gm());
  EXPECT_EQ(w.g().playerY, kFloorY);
  StepPlayer(w.gm());  // lands
  ASSERT_FALSE(static_cast<bool>(w.g().airborne));
  w.p().TapKey(kVkSpace);
  StepPlayer(w.gm());
  EXPECT_EQ(w.g().playerY, kFloorY - 15);
}

TEST(PlayerFall, WalkingOffALedgeKeepsWalkingUntilTheSpeedReachesTwo) {
  // The floor ends after column 4.
  World w("2222222222/2000000002/2000000002/2222200002/2000000002/2222222222");
  w.Place(5 * 32, 2 * 32);  // the box is wholly over the gap
  w.g().walking = -1;
  w.p().SetKey(kVkRight, true);

  StepPlayer(w.gm());
  EXPECT_TRUE(static_cast<bool>(w.g().airborne));
  EXPECT_EQ(w.g().walking, -1);
  EXPECT_EQ(w.g().playerVY, 1);
  StepPlayer(w.gm());
  EXPECT_EQ(w.g().walking, -1);
  EXPECT_EQ(w.g().playerVY, 2);
  EXPECT_NE(w.g().playerFrame, 5);
  StepPlayer(w.gm());
  EXPECT_EQ(w.g().walking, 0);
  EXPECT_EQ(w.g().pose, qv::kPoseAir);
  EXPECT_EQ(w.g().playerFrame, 5);
}

TEST(PlayerFall, OnlyTheCornersAfterTheMoveAreTestedSoFastFallsPassThinFloors) {
  // A one-tile floor in row 5, open below.
  const char* map = "22222/20002/20002/20002/20002/22222/20002/20002/20002/22222";
  struct Case { int speed; int y; bool airborne; };
  for (const Case c : {Case{31, 128, false}, Case{32, 192, true}, Case{40, 192, true}}) {
    SCOPED_TRACE(c.speed);
    World w(map);
    w.g().maxFallSpeed = 50;
    w.Place(64, 128);
    w.g().playerVY = c.speed;
    qv::MovePlayerY(w.gm(), false);
    EXPECT_EQ(w.g().playerY, c.y);
    EXPECT_EQ(static_cast<bool>(w.g().airborne), c.airborne);
  }
}

TEST(PlayerFrame, WalkPhaseFollowsTheFrameCounter) {
  World w(kRoom);
  w.g().walkPeriod = 4;
  w.g().walking = -1;
  w.g().pose = qv::kPoseGround;
  w.g().facing = qv::kFacingRight;
  std::vector<int> frames;
  for (int f = 0; f < 10; ++f) {
    w.g().frameCount = 800 + f;
    qv::SelectPlayerFrame(w.gm());
    frames.push_back(w.g().playerFrame);
  }
  EXPECT_EQ(frames, (std::vector<int>{3, 3, 3, 3, 4, 4, 4, 4, 3, 3}));

  w.g().walking = 0;
  w.g().pose = qv::kPoseAir;
  w.g().facing = qv::kFacingLeft;
  qv::SelectPlayerFrame(w.gm());
  EXPECT_EQ(w.g().playerFrame, 2);
}

TEST(PlayerFrame, AWalkPeriodOfZeroFailsOnlyWhileWalking) {
  World w(kRoom);
  w.g().walkPeriod = 0;
  w.g().walking = 0;
  EXPECT_NO_THROW(qv::SelectPlayerFrame(w.gm()));
  w.g().walking = -1;
  try {
    qv::SelectPlayerFrame(w.gm());
    FAIL() << "no failure";
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.number, 11);
  }
}

TEST(PlayerDying, BelowTheLineThreeRowsAboveTheLastTheBoxIsStopped) {
  // mapLastRow 9: the line is at 192. No floor in the middle columns.
  const char* map = "22222/20002/20002/20002/20002/20002/20002/20002/20002/20002";
  struct Case { int y; int vy; int vx; int wantY; int wantVY; int wantVX; bool airborne; };
  const Case cases[] = {
      {150, 0, 3, 150, 1, 3, true},   // above the line: falls on, airborne kept
      {192, 0, 3, 192, 1, 3, true},   // on the line: not below it
      {190, 3, -2, 192, 0, -1, false},  // moves to 193: stopped at 192 in mid-air
      {230, 5, 0, 224, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    World w(map);
    w.Place(64, c.y);
    w.g().airborne = true;
    w.g().playerVY = c.vy;
    w.g().playerVX = c.vx;
    qv::MovePlayerY(w.gm(), true);
    EXPECT_EQ(w.g().playerY, c.wantY);
    EXPECT_EQ(w.g().playerVY, c.wantVY);
    EXPECT_EQ(w.g().playerVX, c.wantVX);
    EXPECT_EQ(static_cast<bool>(w.g().airborne), c.airborne);
  }
}

TEST(PlayerTiles, LookupsTruncateTowardZeroAndFailOutsideTheMap) {
  World w("23/45");
  EXPECT_EQ(w.g().tileMap(0, 0), 2);
  EXPECT_EQ(qv::TileAt(w.gm(), -31, -31), 2);
  EXPECT_EQ(qv::TileAt(w.gm(), 32, 63), 5);
  for (auto [x, y] : {std::pair{-32, 0}, std::pair{0, -32}, std::pair{64, 0}, std::pair{0, 64}}) {
    try {
      qv::TileAt(w.gm(), x, y);
      ADD_FAILURE() << x << "," << y;
    } catch (const RuntimeFailure& f) {
      EXPECT_EQ(f.number, 9);
    }
  }
}

TEST(PlayerTiles, EveryPointOfATestIsLookedUpEvenWhenTheFirstIsAWall) {
  // One row: the left test's first point is a wall, its second lies below the map.
  World w("2000");
  w.Place(0, 10);
  try {
    qv::MovePlayerX(w.gm());
    FAIL() << "no failure";
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.number, 9);
  }
  EXPECT_EQ(w.g().playerX, 0);  // the correction never ran
}

TEST(PlayerTiles, PositionsKeepTheirSixteenBitRange) {
  World w(kRoom);
  w.Place(32765, kFloorY);
  w.g().playerVX = 4;
  try {
    qv::MovePlayerX(w.gm());
    FAIL() << "no failure";
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.number, 6);
  }
  EXPECT_EQ(w.g().playerX, 32765);
}
