/*
 * Checks how held, released and tapped keys become single actions, frame by frame. The fixture
 * sets the headless platform's keys and the frame counter by hand. Both ways of reading a key
 * share the table keyReadyFrame, where an entry holds back a repeated press or, with the value 1,
 * marks a key as armed until its release.
 */
#include <gtest/gtest.h>

#include "core/keyboard.h"
#include "support/test_game.h"

using namespace qv;

namespace {

constexpr int kKey = 40;

struct KeyFixture : ::testing::Test {
  qvtest::TestGame t;
  // Refers into t, so it must be declared after it: members are initialized in order of
  // declaration.
  GameGlobals& g = t.g();
  void SetUp() override {
    for (Long& e : g.keyReadyFrame) e = kKeyLockStart;
    // Puts the tests well past the lock that applies at the start; those about the first frames
    // set the counter back.
    g.frameCount = 100;
  }
  // One frame of a screen that reads the key as a locked press and refreshes it.
  bool LockedFrame(int holdOff) {
    bool taken = LockedPress(*t.game, kKey, holdOff);
    // The refresh comes after the read and before the counter moves on; the frame numbers expected
    // below depend on this order.
    RefreshKeyLock(*t.game, kKey);
    g.frameCount += 1;
    return taken;
  }
  bool ArmedFrame() {
    bool fired = ArmedRelease(*t.game, kKey);
    RefreshKeyLock(*t.game, kKey);
    g.frameCount += 1;
    return fired;
  }
};

}  // namespace

TEST_F(KeyFixture, HeldLockedPressRepeatsEveryHoldOffPlusOneFrames) {
  t.platform->SetKey(kKey, true);
  std::vector<int> taken;
  // Frame 44 would be the next repeat, beyond these 40 frames.
  for (int f = 0; f < 40; ++f)
    if (LockedFrame(kHoldCursor)) taken.push_back(f);
  EXPECT_EQ(taken, (std::vector<int>{0, 11, 22, 33}));
}

TEST_F(KeyFixture, ReleaseThenPressIsTakenInTheNextFrame) {
  t.platform->SetKey(kKey, true);
  EXPECT_TRUE(LockedFrame(kHoldConfirm));
  t.platform->SetKey(kKey, false);
  EXPECT_FALSE(LockedFrame(kHoldConfirm));  // up: the refresh frees the entry
  t.platform->SetKey(kKey, true);
  EXPECT_TRUE(LockedFrame(kHoldConfirm));
}

TEST_F(KeyFixture, ArmedReleaseFiresInTheFrameTheKeyIsFoundUp) {
  t.platform->SetKey(kKey, true);
  EXPECT_FALSE(ArmedFrame());
  EXPECT_FALSE(ArmedFrame());
  EXPECT_EQ(g.keyReadyFrame[kKey], 1);  // stays armed while held
  t.platform->SetKey(kKey, false);
  EXPECT_TRUE(ArmedFrame());
  EXPECT_FALSE(ArmedFrame());
}

TEST_F(KeyFixture, TapShorterThanAFrameIsTakenOnce) {
  t.platform->TapKey(kKey);
  EXPECT_TRUE(ArmedFrame());  // arms and fires in one frame
  EXPECT_FALSE(ArmedFrame());
  t.platform->TapKey(kKey);
  EXPECT_TRUE(LockedFrame(kHoldCursor));
  EXPECT_FALSE(LockedFrame(kHoldCursor));
}

TEST_F(KeyFixture, KeyHeldSinceStartIsTakenFromFrame11) {
  g.frameCount = 0;
  t.platform->SetKey(kKey, true);
  int first = -1;
  for (int f = 0; f < 20 && first < 0; ++f)
    if (LockedFrame(kHoldCursor)) first = f;
  // Frames 0 to 10 are refused by the start lock, although the key is down throughout.
  EXPECT_EQ(first, 11);
}

TEST_F(KeyFixture, ARefreshNeverLeavesTheArmedMark) {
  g.frameCount = 0;
  for (int f = 0; f < 4; ++f) {
    EXPECT_FALSE(ArmedFrame()) << "frame " << f;
    // A 1 left by a refresh would count as armed, and a key that was never pressed would fire.
    EXPECT_NE(g.keyReadyFrame[kKey], 1) << "frame " << f;
  }
  g.frameCount = 1;
  RefreshKeyLock(*t.game, kKey);
  EXPECT_EQ(g.keyReadyFrame[kKey], 0);
}

TEST_F(KeyFixture, RefreshOfABindingOutsideAByteFails) {
  // 255 is the last valid binding, so 256 tests the first value beyond it.
  EXPECT_THROW(RefreshKeyLock(*t.game, 256), RuntimeFailure);
  EXPECT_NO_THROW(RefreshKeyLock(*t.game, 255));
}

TEST_F(KeyFixture, FlushKeysUsesUpPressesOfTheEightBindings) {
  const KeyBindings b;
  SetBindings(g, b);
  const int bound[] = {b.jump, b.spare, b.left, b.right, b.down, b.up, b.pause, b.save};
  for (int vk : bound) t.platform->TapKey(vk);
  // An unbound key serves as the control: its press must survive the flush.
  t.platform->TapKey('A');
  FlushKeys(*t.game);
  for (int vk : bound) EXPECT_FALSE(KeyDown(*t.game, vk)) << vk;
  EXPECT_TRUE(KeyDown(*t.game, 'A'));
}
