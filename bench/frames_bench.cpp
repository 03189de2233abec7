// Frames against the floor of one back-buffer copy: a play frame with every
// enemy a map may hold, and a title frame in each menu style.
#include <benchmark/benchmark.h>

#include <memory>

#include "alloc/frame_world.h"
#include "play/play_frame.h"
#include "ratio_report.h"
#include "screens/title.h"

using namespace qv;

namespace {

constexpr int kWarmUpFrames = 20;       // fills the glyph cache
constexpr int kTimeRefill = 9000;       // keeps the clock's text four digits wide

frameworld::World& TheWorld() {
  static frameworld::World world;
  return world;
}

void FloorBlit224(benchmark::State& state) {
  Surface src(kViewSize, kViewSize), dest(kViewSize, kViewSize);
  for (size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  for (auto _ : state) {
    Blit(dest, 0, 0, kViewSize, kViewSize, src, 0, 0);
    benchmark::DoNotOptimize(dest.pixels.data());
    benchmark::ClobberMemory();
  }
}

// Runs `frame` as the loop would: the frame, then the count; a frame failure
// spoils the figure, so it stops the benchmark.
template <class Frame>
void RunFrames(benchmark::State& state, frameworld::Session& s, Frame frame) {
  auto one = [&] {
    frame(*s.game);
    s.g().frameCount += 1;
  };
  try {
    for (int i = 0; i < kWarmUpFrames; ++i) one();
    for (auto _ : state) {
      one();
      benchmark::DoNotOptimize(s.game->picture1.pixels.data());
      benchmark::ClobberMemory();
    }
  } catch (const RuntimeFailure& f) {
    state.SkipWithError(("frame failure " + std::to_string(f.number) + " " + f.description).c_str());
  }
}

void PlayFrameCrowd(benchmark::State& state) {
  frameworld::Session s(TheWorld().folder);
  if (!s.Load(TheWorld().GamePath("play.qvg")) || !s.StartPlay()) {
    state.SkipWithError("the play game did not load");
    return;
  }
  RunFrames(state, s, [&](Game& game) {
    if (game.g.timeLeft < 1000) game.g.timeLeft = kTimeRefill;
    PlayFrame(game);
  });
  if (s.g().mode != ModePlay) state.SkipWithError("the stage ended during the run");
}

void TitleFrameStyle(benchmark::State& state) {
  const int style = static_cast<int>(state.range(0));
  frameworld::Session s(TheWorld().folder);
  if (!s.Load(TheWorld().GamePath("title" + std::to_string(style) + ".qvg")) || s.g().menuStyle != style) {
    state.SkipWithError("the title game did not load");
    return;
  }
  // A save to offer: "Load" shows as available, as after a quick save.
  frameworld::WriteBytes(TheWorld().folder + "/system/Bench Title.sav", "x");
  RunFrames(state, s, TitleFrame);
  if (s.g().mode != ModeTitle) state.SkipWithError("the title left its screen");
}

BENCHMARK(FloorBlit224)->Name("Floor/Blit224");
BENCHMARK(PlayFrameCrowd)->Name("PlayFrame/50_bouncers_100_walkers");
BENCHMARK(TitleFrameStyle)->Name("TitleFrame")->ArgName("style")->DenseRange(0, 2);

}  // namespace

int main(int argc, char** argv) {
  constexpr double kFrameTarget = 4;
  qvbench::RatioReporter reporter({
      {"PlayFrame/50_bouncers_100_walkers", "Floor/Blit224", kFrameTarget},
      {"TitleFrame/style:0", "Floor/Blit224", kFrameTarget},
      {"TitleFrame/style:1", "Floor/Blit224", kFrameTarget},
      {"TitleFrame/style:2", "Floor/Blit224", kFrameTarget},
  });
  return qvbench::RunAndReport(argc, argv, reporter);
}
