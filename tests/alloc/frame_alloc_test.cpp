// Steady-state frames take nothing from the heap: after a warm-up that fills
// the glyph cache, a hundred turns of play or of the title menu allocate nothing.
#include <gtest/gtest.h>

#include "alloc/frame_world.h"
#include "alloc/heap_counter.h"
#include "loop/main_loop.h"

using namespace qv;

namespace {

constexpr int kWarmUpTurns = 50;
constexpr int kMeasuredTurns = 100;

struct Counted {
  long long newCalls = 0;
  long long mallocCalls = 0;
};

// Runs turns of the frame loop and returns what they allocated.
Counted RunTurns(Game& game, int turns) {
  heapcount::Snapshot before = heapcount::Now();
  for (int i = 0; i < turns; ++i) RunTurn(game);
  heapcount::Snapshot after = heapcount::Now();
  return {after.newCalls - before.newCalls, after.mallocCalls - before.mallocCalls};
}

class SteadyFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!heapcount::Available()) GTEST_SKIP() << "the sanitizer owns the allocator in this build";
  }

  // Warm-up, then the measured turns; checks the screen stayed put and every frame ran whole.
  void ExpectNoAllocation(frameworld::Session& s, Mode screen) {
    long failures = 0;
    std::string firstFailure;
    s.platform->onEvent = [&](const HeadlessEvent& e) {
      if (e.kind != EventKind::Failure) return;
      if (failures++ == 0)
        firstFailure = e.Text("routine") + ": " + std::to_string(e.Number("number")) + " " + e.Text("description");
    };
    Counted warmUp = RunTurns(*s.game, kWarmUpTurns);
    EXPECT_GT(warmUp.newCalls + warmUp.mallocCalls, 0) << "the first frames fill the glyph cache";
    const long presented = s.platform->presentCount();
    const long frame = s.g().frameCount;
    Counted steady = RunTurns(*s.game, kMeasuredTurns);
    EXPECT_EQ(steady.newCalls, 0) << "operator new calls in " << kMeasuredTurns << " turns";
    EXPECT_EQ(steady.mallocCalls, 0) << "C allocator calls in " << kMeasuredTurns << " turns";
    EXPECT_EQ(s.g().mode, screen);
    EXPECT_EQ(failures, 0) << firstFailure;
    EXPECT_EQ(s.platform->presentCount() - presented, kMeasuredTurns);
    EXPECT_EQ(s.g().frameCount - frame, kMeasuredTurns);
  }

  frameworld::World world;
};

TEST_F(SteadyFrames, PlayFrameWithEveryEnemyAllocatesNothing) {
  frameworld::Session s(world.folder);
  ASSERT_TRUE(s.Load(world.GamePath("play.qvg")));
  ASSERT_EQ(s.g().bouncerLast, frameworld::kBouncers - 1);
  ASSERT_EQ(s.g().walkerLast, frameworld::kWalkers - 1);
  ASSERT_TRUE(s.StartPlay());
  const int timeBefore = s.g().timeLeft;
  ExpectNoAllocation(s, ModePlay);
  EXPECT_EQ(timeBefore - s.g().timeLeft, kWarmUpTurns + kMeasuredTurns) << "every play frame counted the time";
}

// The title asks the file system about the save file in every frame; that
// look-up must not allocate either, whether the save is there or not.
class SteadyTitle : public SteadyFrames, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(SteadyTitle, TitleFrameAllocatesNothing) {
  const auto [style, saved] = GetParam();
  frameworld::Session s(world.folder);
  ASSERT_TRUE(s.Load(world.GamePath("title" + std::to_string(style) + ".qvg")));
  ASSERT_EQ(s.g().menuStyle, style);
  if (saved) frameworld::WriteBytes(world.folder + "/system/Bench Title.sav", "x");
  ExpectNoAllocation(s, ModeTitle);
}

INSTANTIATE_TEST_SUITE_P(Styles, SteadyTitle,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Bool()),
                         [](const auto& info) {
                           return "Style" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "WithSave" : "WithoutSave");
                         });

TEST_F(SteadyFrames, TitleFrameBeforeAnyGameAllocatesNothing) {
  frameworld::Session s(world.folder);
  ExpectNoAllocation(s, ModeTitle);
}

}  // namespace
