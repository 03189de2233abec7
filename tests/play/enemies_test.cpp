// Bouncers and walkers: movement, reflections, turns, stomps and hits.
#include <gtest/gtest.h>

#include <vector>

#include "play/enemies.h"
#include "play/play_world.h"

using namespace playtest;
using qv::RuntimeFailure;

namespace {

// 6x6 with walls all round: margins at 132 (196 - 64).
const char* kBox = "222222/200002/200002/200002/200002/222222";
// 6x6 open: no walls at all.
const char* kOpen = "000000/000000/000000/000000/000000/000000";

// Fills slot i and raises bouncerLast when i lies past it, never lowering it, so slots can be
// filled in any order. An alive of 0 gives a bouncer that moves and reflects but does not hit the
// player.
void PutBouncer(World& w, int i, int x, int y, int dx, int dy, int alive = 1) {
  auto& g = w.g();
  if (g.bouncerLast < i) g.bouncerLast = i;
  g.bouncerAlive[i] = alive;
  g.bouncerX[i] = x;
  g.bouncerY[i] = y;
  g.bouncerDX[i] = dx;
  g.bouncerDY[i] = dy;
}

// Sets slot i active and raises walkerLast if needed. A test that wants another state must set it
// after this call, or it is overwritten.
void PutWalker(World& w, int i, int x, int y, float speed, int frame = 1) {
  auto& g = w.g();
  if (g.walkerLast < i) g.walkerLast = i;
  g.walkerState[i] = qv::kWalkerActive;
  g.walkerX[i] = x;
  g.walkerY[i] = y;
  g.walkerSpeed[i] = speed;
  g.walkerFrame[i] = frame;
}

// The fields stand in the order of the last braces in each case row below: position first, then
// step.
struct BouncerAfter { int x, y, dx, dy; };

BouncerAfter Bouncer(World& w, int i) {
  auto& g = w.g();
  return {g.bouncerX[i], g.bouncerY[i], g.bouncerDX[i], g.bouncerDY[i]};
}

}  // namespace

// At a wall the bouncer is set flush against it and the step reversed: 126 + 3 = 129 would put the
// right edge in column 5, which starts at 160, so x becomes 128 and dx -3. At a margin the step is
// reversed before the move, and only strictly beyond it: 133 goes to 131, but 132 still goes on to
// 134.
TEST(Bouncers, ReflectOffWallsCornersAndMargins) {
  struct Case {
    const char* name; const char* map; int x, y, dx, dy; BouncerAfter want;
  };
  const Case cases[] = {
      {"right wall", kBox, 126, 64, 3, 2, {128, 66, -3, 2}},
      {"left wall", kBox, 35, 64, -4, 2, {32, 66, 4, 2}},
      {"floor", kBox, 64, 127, 2, 2, {66, 128, 2, -2}},
      {"ceiling", kBox, 64, 34, 2, -3, {66, 32, 2, 3}},
      {"inside corner", kBox, 126, 127, 3, 2, {128, 128, -3, -2}},
      {"free flight", kBox, 64, 64, 5, 4, {69, 68, 5, 4}},
      {"right margin", kOpen, 133, 64, 2, 2, {131, 66, -2, 2}},
      {"on the right margin", kOpen, 132, 64, 2, 2, {134, 66, 2, 2}},
      {"left margin", kOpen, 31, 64, -2, 2, {33, 66, 2, 2}},
      {"bottom margin", kOpen, 64, 133, 2, 3, {66, 130, 2, -3}},
      {"top margin", kOpen, 64, 31, 2, -3, {66, 34, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(c.map);
    w.Place(64, 64);
    PutBouncer(w, 0, c.x, c.y, c.dx, c.dy, 0);
    qv::MoveBouncers(w.gm(), false);
    BouncerAfter got = Bouncer(w, 0);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.dx, c.want.dx);
    EXPECT_EQ(got.dy, c.want.dy);
  }
}

TEST(Bouncers, MarginsFollowTheCanvasOuterSize) {
  // Ten open columns, but a canvas 200 wide: the margin lies at 136, not 260.
  World w("0000000000/0000000000/0000000000/0000000000/0000000000/0000000000");
  // The margin is the outer width less 64, so 200 gives 136: the bouncer at 137 turns, the one
  // exactly at 136 does not.
  w.gm().picture2.outerWidth = 200;
  PutBouncer(w, 0, 137, 64, 2, 2);
  PutBouncer(w, 1, 136, 64, 2, 2);
  qv::MoveBouncers(w.gm(), false);
  EXPECT_EQ(w.g().bouncerDX[0], -2);
  EXPECT_EQ(w.g().bouncerDX[1], 2);
}

// The distance is taken after the move and must be below 20 on both axes. A start at x 80 ends at
// 82, 18 away, and hits; 82 ends at 84, exactly 20 away, and misses. Likewise y 43 ends 19 away
// and hits, while 42 ends 20 away.
TEST(Bouncers, HitThePlayerOnlyWhenPresentAndWithinTwentyPixels) {
  struct Case { int x, y, alive; bool withPlayer; bool miss; };
  // The player stands at (64, 64); the bouncer ends its move at (x + 2, y + 2).
  const Case cases[] = {
      {60, 60, 1, true, true},   {80, 60, 1, true, true},  {82, 60, 1, true, false},
      {60, 42, 1, true, false},  {60, 43, 1, true, true},  {60, 60, 0, true, false},
      {60, 60, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " alive " << c.alive);
    World w(kBox);
    w.Place(64, 64);
    PutBouncer(w, 0, c.x, c.y, 2, 2, c.alive);
    qv::MoveBouncers(w.gm(), c.withPlayer);
    EXPECT_EQ(w.g().mode, c.miss ? qv::ModeMissHit : qv::ModePlay);
  }
}

TEST(Bouncers, ARemovedBouncerStillMovesAndReflects) {
  World w(kBox);
  w.Place(64, 64);
  PutBouncer(w, 0, 126, 64, 3, 2, 0);
  PutBouncer(w, 1, 64, 64, 3, 2, 0);  // over the player, harmless
  qv::MoveBouncers(w.gm(), true);
  EXPECT_EQ(w.g().bouncerX[0], 128);
  EXPECT_EQ(w.g().bouncerDX[0], -3);
  EXPECT_EQ(w.g().bouncerX[1], 67);
  EXPECT_EQ(w.g().mode, qv::ModePlay);
}

// The failed lookup for bouncer 1 leaves MoveBouncers as a RuntimeFailure. Bouncer 0 has already
// been stored at 42, and bouncer 2 is never reached, so it keeps its 40.
TEST(Bouncers, ALookupOutsideTheMapEndsTheLoopKeepingEarlierMoves) {
  World w("0000/0000");
  PutBouncer(w, 0, 40, 0, 2, 2);
  PutBouncer(w, 1, 40, 40, 2, 2);  // its bottom corners lie below the two rows
  PutBouncer(w, 2, 40, 0, 2, 2);
  try {
    qv::MoveBouncers(w.gm(), false);
    FAIL() << "no failure";
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.number, 9);
  }
  EXPECT_EQ(w.g().bouncerX[0], 42);
  EXPECT_EQ(w.g().bouncerX[2], 40);
}

namespace {
// A long corridor: walkers in row 1 on the floor of row 2.
const char* kCorridor = "222222222222/200000000002/222222222222";
}  // namespace

// Positions are whole numbers, rounded on every move, so the fraction is not carried over. From
// 64, 65.5 becomes 66, then 67.5 becomes 68: an even x advances by 2 each frame. From 65 the first
// step is only 1, after which both walkers run together.
TEST(Walkers, SpeedOneAndAHalfRoundsHalvesToEven) {
  World w(kCorridor);
  PutWalker(w, 0, 64, 32, 1.5f);
  PutWalker(w, 1, 65, 32, 1.5f);
  PutWalker(w, 2, 200, 32, -1.5f);
  std::vector<int> a, b, c;
  for (int i = 0; i < 4; ++i) {
    qv::MoveWalkers(w.gm(), false);
    a.push_back(w.g().walkerX[0]);
    b.push_back(w.g().walkerX[1]);
    c.push_back(w.g().walkerX[2]);
  }
  EXPECT_EQ(a, (std::vector<int>{66, 68, 70, 72}));
  EXPECT_EQ(b, (std::vector<int>{66, 68, 70, 72}));  // 66.5 rounds down to 66
  EXPECT_EQ(c, (std::vector<int>{198, 196, 194, 192}));
}

// The turn is judged at the new position. From 64 the walker reaches 66, its right edge at 97 is
// over column 3 (96 to 127), and with no floor there the speed is reversed. From 62 it reaches 64,
// the edge is at 95, still over column 2, and it walks on.
TEST(Walkers, TurnAtAGapOrAWallFlippingTheFrame) {
  struct Case { const char* name; const char* map; int x; float speed; int wantX; bool turns; };
  const Case cases[] = {
      // The floor under column 3 is missing.
      {"gap ahead right", "2222222/2000002/2220222", 64, 2, 66, true},
      {"gap ahead left", "2222222/2000002/2022222", 64, -2, 62, true},
      {"before the gap", "2222222/2000002/2220222", 62, 2, 64, false},
      {"wall ahead right", "2222222/2000202/2222222", 96, 2, 98, true},
      {"wall ahead left", "2222222/2020002/2222222", 97, -2, 95, true},
      {"hazard goal and decorations are ground", "2222222/2000002/2236782", 64, 2, 66, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(c.map);
    PutWalker(w, 0, c.x, 32, c.speed, 1);
    qv::MoveWalkers(w.gm(), false);
    // A turn changes speed and frame only, so the walker stays up to a step over the gap or inside
    // the wall until its next move.
    EXPECT_EQ(w.g().walkerX[0], c.wantX);  // never moved back
    EXPECT_EQ(w.g().walkerSpeed[0], c.turns ? -c.speed : c.speed);
    EXPECT_EQ(w.g().walkerFrame[0], c.turns ? 0 : 1);
  }
}

TEST(Walkers, WalksBackAfterTurningAndFlipsTheFrameEachTurn) {
  World w("2222222/2000002/2020222");  // ground under column 2, gaps on both sides
  PutWalker(w, 0, 64, 32, 2, 0);
  qv::MoveWalkers(w.gm(), false);  // 66: the right corner overhangs column 3
  EXPECT_EQ(w.g().walkerFrame[0], 1);
  qv::MoveWalkers(w.gm(), false);  // back to 64
  EXPECT_EQ(w.g().walkerX[0], 64);
  EXPECT_EQ(w.g().walkerFrame[0], 1);
  qv::MoveWalkers(w.gm(), false);  // 62: the left corner overhangs column 1
  EXPECT_EQ(w.g().walkerX[0], 62);
  EXPECT_EQ(w.g().walkerFrame[0], 0);
  EXPECT_GT(w.g().walkerSpeed[0], 0.0f);
}

// Like the bouncers, a walker beyond a margin reverses before it moves: 31 goes to 33, and 323,
// one past the right margin of 322, goes to 321. Unlike a turn at a gap or wall, this leaves the
// frame alone.
TEST(Walkers, MarginTurnKeepsTheFrame) {
  // Open row over an unbroken floor, no side walls: margins at 32 and 12*32 - 62.
  World w("000000000000/000000000000/222222222222");
  PutWalker(w, 0, 31, 32, -2, 1);
  PutWalker(w, 1, 12 * 32 - 61, 32, 2, 1);
  qv::MoveWalkers(w.gm(), false);
  EXPECT_EQ(w.g().walkerX[0], 33);
  EXPECT_EQ(w.g().walkerX[1], 12 * 32 - 63);
  EXPECT_EQ(w.g().walkerFrame[0], 1);
  EXPECT_EQ(w.g().walkerFrame[1], 1);
}

// A stomp needs dx within 21 either way and dy from -27 to 30. Outside that, a miss depends on the
// player's speed too: dx less vx must stay below 26, so 28 with vx 3 gives 25 and misses, while 24
// with vx -3 gives 27 and does not. A miss also needs dy below 18.
TEST(Walkers, StompOrMissDependsOnTheDistanceAfterTheMove) {
  // The player stands at (128, py); the walker ends its move at (128 + dx, 32).
  struct Case { int dx; int dy; int vx; int state; bool miss; };
  const Case cases[] = {
      {21, 0, 0, 2, false},  {-21, 0, 0, 2, false}, {22, 0, 0, 1, true},  {24, 0, 0, 1, true},
      {25, 0, 0, 1, true},   {26, 0, 0, 1, false},  {24, 0, -3, 1, false}, {28, 0, 3, 1, true},
      {0, 28, 0, 2, false},  {0, 30, 0, 2, false},  {0, 31, 0, 1, false}, {0, -27, 0, 2, false},
      {0, -28, 0, 1, false}, {23, 17, 0, 1, true},  {23, 18, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy << " vx " << c.vx);
    World w(kCorridor);
    w.Place(128, 32 - c.dy);
    w.g().playerVX = c.vx;
    // Starts nonzero so that the stomp's reset to 0 can be seen.
    w.g().walking = -1;
    PutWalker(w, 0, 128 + c.dx - 2, 32, 2);
    qv::MoveWalkers(w.gm(), true);
    EXPECT_EQ(w.g().walkerState[0], c.state);
    EXPECT_EQ(w.g().mode, c.miss ? qv::ModeMissHit : qv::ModePlay);
    const bool stomped = c.state == 2;
    EXPECT_EQ(w.g().playerVY, stomped ? -10 : 0);
    EXPECT_EQ(static_cast<bool>(w.g().airborne), stomped);
    EXPECT_EQ(w.g().walking, stomped ? 0 : -1);
    EXPECT_EQ(w.g().pose, stomped ? 2 : 0);
    EXPECT_EQ(w.SoundCount("/games/play/stomp.wav"), stomped ? 1 : 0);
  }
}

TEST(Walkers, TwoStompsInOneFrame) {
  World w(kCorridor);
  w.Place(128, 10);
  PutWalker(w, 0, 118, 32, 2);
  PutWalker(w, 1, 136, 32, -2);
  qv::MoveWalkers(w.gm(), true);
  EXPECT_EQ(w.g().walkerState[0], qv::kWalkerStomped);
  EXPECT_EQ(w.g().walkerState[1], qv::kWalkerStomped);
  // The bounce is set, not added: two stomps still give -10, though the sound plays twice.
  EXPECT_EQ(w.g().playerVY, -10);
  EXPECT_EQ(w.SoundCount("stomp.wav"), 2);
  EXPECT_EQ(w.g().mode, qv::ModePlay);
}

// Both slot orders are tried: a miss must not stop the loop before a later walker is stomped, and
// a later stomp must not undo the miss.
TEST(Walkers, AStompAndAMissInOneFrameEndInAMiss) {
  for (bool missFirst : {false, true}) {
    SCOPED_TRACE(missFirst);
    World w(kCorridor);
    w.Place(128, 32);
    PutWalker(w, missFirst ? 1 : 0, 128 + 10 - 2, 32, 2);  // stomped
    PutWalker(w, missFirst ? 0 : 1, 128 - 24 + 2, 32, -2);  // from the side
    qv::MoveWalkers(w.gm(), true);
    EXPECT_EQ(w.g().mode, qv::ModeMissHit);
    EXPECT_EQ(w.g().walkerState[missFirst ? 1 : 0], qv::kWalkerStomped);
    EXPECT_EQ(w.g().walkerState[missFirst ? 0 : 1], qv::kWalkerActive);
  }
}

// The walker ends 2 pixels from the player, which would be a stomp if the player took part.
TEST(Walkers, WithoutThePlayerNothingTouchesIt) {
  World w(kCorridor);
  w.Place(128, 32);
  PutWalker(w, 0, 128, 32, 2);
  qv::MoveWalkers(w.gm(), false);
  EXPECT_EQ(w.g().walkerState[0], qv::kWalkerActive);
  EXPECT_EQ(w.g().mode, qv::ModePlay);
  EXPECT_EQ(w.g().playerVY, 0);
  EXPECT_EQ(w.SoundCount("stomp.wav"), 0);
}

TEST(Walkers, GoneAndStompedWalkersStandStill) {
  World w(kCorridor);
  w.Place(128, 32);
  PutWalker(w, 0, 64, 32, 2);
  PutWalker(w, 1, 128, 32, 2);
  w.g().walkerState[0] = qv::kWalkerGone;
  w.g().walkerState[1] = qv::kWalkerStomped;
  qv::MoveWalkers(w.gm(), true);
  EXPECT_EQ(w.g().walkerX[0], 64);
  EXPECT_EQ(w.g().walkerX[1], 128);
  EXPECT_EQ(w.g().mode, qv::ModePlay);
}

// The floor test looks up row 2 of a two-row map. The new x is stored before that lookup fails, so
// each failing frame still advances the walker: 64, 66, 68.
TEST(Walkers, AWalkerOnTheLastRowFailsEveryFrame) {
  World w("2222222/2000002");
  PutWalker(w, 0, 64, 32, 2);
  for (int frame = 0; frame < 2; ++frame) {
    try {
      qv::MoveWalkers(w.gm(), false);
      FAIL() << "no failure";
    } catch (const RuntimeFailure& f) {
      EXPECT_EQ(f.number, 9);
    }
  }
  EXPECT_EQ(w.g().walkerX[0], 68);  // it moved before its turn test failed
}
