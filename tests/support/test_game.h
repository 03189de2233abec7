// The headless game every test suite builds on: a headless platform, a game
// on it, one turn of the frame loop at a time, keys, and what the platform
// recorded. Used by the benchmarks too, so it needs no test framework.
#pragma once

#include <memory>
#include <string>

#include "core/game.h"
#include "platform/headless/headless_platform.h"
#include "support/test_support.h"

namespace qvtest {

// The program folder is a fresh temp folder unless the script names one
// (with no system/ in it).
struct TestGame {
  explicit TestGame(qv::HeadlessScript script = {});
  std::unique_ptr<qv::HeadlessPlatform> platform;
  std::unique_ptr<qv::Game> game;
  qv::GameGlobals& g() { return game->g; }
  qv::Game& gm() { return *game; }
  qv::HeadlessPlatform& p() { return *platform; }
  std::string programDir() { return platform->ProgramFolder(); }

  // As start-up leaves the game before the loop: the program's start values,
  // with frameCount 100 so every key is ready at once.
  void StartAsLoaded();
  void Turn();  // one turn of the frame loop
  void Turns(int count);
  void Tap(int vk) { platform->TapKey(vk); }
  void Hold(int vk) { platform->SetKey(vk, true); }
  void Release(int vk) { platform->SetKey(vk, false); }

  // Sound events whose path ends with `tail`, taken as whole names:
  // "jump.wav" counts ".../jump.wav" but not ".../superjump.wav".
  int SoundCount(const std::string& tail) const;
  int MusicCount(const std::string& op) const;  // music events of that op
  int FailureCount() const;
  int MessageCount() const;
};

}  // namespace qvtest
