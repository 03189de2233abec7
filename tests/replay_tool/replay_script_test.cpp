#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace {

constexpr int kDown = 40;

struct ScriptCase {
  const char* name;
  std::vector<qv::HeadlessScript::Hold> holds;
  std::vector<qv::HeadlessScript::Range> inactive;
  std::vector<qv::HeadlessScript::Tap> taps;
  // What the game sees in turns 1, 2, ...: 'H' down (both queries of the turn
  // say so), 'T' a press already let go (only the first query), '.' up.
  std::string seen;
};

std::string Seen(const ScriptCase& c) {
  qv::HeadlessScript script;
  script.holds = c.holds;
  script.inactive = c.inactive;
  script.taps = c.taps;
  qv::HeadlessPlatform p(script);
  std::string seen;
  for (size_t turn = 1; turn <= c.seen.size(); ++turn) {
    p.PumpEvents();
    bool first = p.QueryKey(kDown), second = p.QueryKey(kDown);
    seen += second ? 'H' : first ? 'T' : '.';
  }
  return seen;
}

TEST(ReplayScript, KeysFollowTheUnionOfHoldsAndTheActiveWindow) {
  const std::vector<ScriptCase> cases = {
      {"overlapping", {{kDown, 1, 3}, {kDown, 2, 5}}, {}, {}, "HHHHH.."},
      {"overlapping, later one first", {{kDown, 2, 5}, {kDown, 1, 3}}, {}, {}, "HHHHH.."},
      {"nested", {{kDown, 1, 6}, {kDown, 2, 3}}, {}, {}, "HHHHHH."},
      {"nested, inner one first", {{kDown, 2, 3}, {kDown, 1, 6}}, {}, {}, "HHHHHH."},
      {"back to back", {{kDown, 1, 3}, {kDown, 4, 6}}, {}, {}, "HHHHHH."},
      {"back to back, later one first", {{kDown, 4, 6}, {kDown, 1, 3}}, {}, {}, "HHHHHH."},
      {"apart", {{kDown, 1, 2}, {kDown, 4, 4}}, {}, {}, "HH.H."},
      {"held through inactive turns", {{kDown, 1, 6}}, {{3, 4}}, {}, "HH..HH."},
      {"held only while inactive", {{kDown, 3, 4}}, {{2, 5}}, {}, "......"},
      {"pressed while inactive, still held", {{kDown, 3, 6}}, {{2, 4}}, {}, "....HH."},
      {"tap while inactive", {}, {{2, 3}}, {{kDown, 2}}, "...."},
      {"tap after inactive", {}, {{2, 3}}, {{kDown, 4}}, "...T."},
      {"tap during a hold", {{kDown, 1, 2}}, {}, {{kDown, 2}}, "HH."},
  };
  for (const auto& c : cases) EXPECT_EQ(Seen(c), c.seen) << c.name;
}

// A held key that comes back with the window is a press the game has not seen yet,
// as after the SDL program's focus gain: a release before the first query still counts.
TEST(ReplayScript, AKeyHeldWhenTheWindowComesBackIsANewPress) {
  qv::HeadlessPlatform p;
  p.SetKey(kDown, true);
  EXPECT_TRUE(p.QueryKey(kDown));
  p.SetActive(false);
  EXPECT_FALSE(p.QueryKey(kDown));
  p.SetActive(true);
  p.SetKey(kDown, false);
  EXPECT_TRUE(p.QueryKey(kDown));
  EXPECT_FALSE(p.QueryKey(kDown));
}

}  // namespace
