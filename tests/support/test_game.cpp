/*
 * Builds a headless platform and a game on it, steps that game turn by turn, and counts what the
 * platform recorded. The platform holds the event list, so each count takes in everything recorded
 * since the TestGame was made, not just the last turn. A test that asks about one step compares
 * counts taken before and after it.
 */
#include "support/test_game.h"

#include "loop/main_loop.h"

namespace qvtest {

using qv::EventKind;

TestGame::TestGame(qv::HeadlessScript script) {
  // Done before the script is moved into the platform, and an explicit "." counts as no folder
  // named.
  if (script.programDir.empty() || script.programDir == ".") script.programDir = MakeTempDir();
  platform = std::make_unique<qv::HeadlessPlatform>(std::move(script));
  game = std::make_unique<qv::Game>(*platform);
}

void TestGame::StartAsLoaded() {
  qv::SetStartValues(*game);
  game->g.frameCount = 100;
}

void TestGame::Turn() { qv::RunTurn(*game); }

void TestGame::Turns(int count) {
  for (int i = 0; i < count; ++i) Turn();
}

int TestGame::SoundCount(const std::string& tail) const {
  int n = 0;
  for (const auto& e : platform->EventsOf(EventKind::Sound)) {
    const std::string& path = e.Text("path");
    if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0) continue;
    const size_t before = path.size() - tail.size();
    // The tail must start at a folder boundary. With "a/superjump.wav" and "jump.wav", before is 7
    // and path[6] is 'r', so it is not counted.
    if (before == 0 || tail.front() == '/' || path[before - 1] == '/') ++n;
  }
  return n;
}

int TestGame::MusicCount(const std::string& op) const {
  int n = 0;
  for (const auto& e : platform->EventsOf(EventKind::Music))
    if (e.Text("op") == op) ++n;
  return n;
}

int TestGame::FailureCount() const { return static_cast<int>(platform->EventsOf(EventKind::Failure).size()); }

int TestGame::MessageCount() const { return static_cast<int>(platform->EventsOf(EventKind::MsgBox).size()); }

}  // namespace qvtest
