// Every fixed text of the menus, the pause screen, play and the result lies
// inside the 224x224 view: the screens are run, each text they draw is taken
// at the size and position the screen chose, and the installed face renders
// it on a canvas wide enough to show what would be cut off.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "core/game.h"
#include "loop/main_loop.h"
#include "data/game_file.h"
#include "platform/common/text_renderer.h"
#include "play/stage_start.h"
#include "screens/screens_fixture.h"

using namespace qv;
using namespace screenstest;

namespace {

struct DrawnText {
  std::string text;
  int x, y, size;
  bool operator<(const DrawnText& o) const { return std::tie(text, x, y, size) < std::tie(o.text, o.x, o.y, o.size); }
};

// The headless platform, noting each outlined text before it draws it.
struct NotingPlatform : HeadlessPlatform {
  using HeadlessPlatform::HeadlessPlatform;
  std::set<DrawnText> drawn;
  void DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                        const std::string& utf8) override {
    drawn.insert({utf8, x, y, sizePoints});
    HeadlessPlatform::DrawOutlinedText(dest, x, y, sizePoints, outline, fill, utf8);
  }
};

HeadlessScript InTempFolder() {
  HeadlessScript script;
  script.programDir = qvtest::MakeTempDir();
  return script;
}

struct Noted {
  NotingPlatform platform{InTempFolder()};
  Game game{platform};
  Noted() {
    SetStartValues(game);
    game.g.frameCount = 100;
  }
  void Turns(int n) {
    for (int i = 0; i < n; ++i) RunTurn(game);
  }
  void StartedIn(Mode mode) {
    LoadGameFile(game, GamesDir() + "/" + kTextGame);
    ASSERT_EQ(game.g.gameLoaded, 1);
    ASSERT_TRUE(StartStage(game, false));
    game.g.mode = mode;
  }
};

// The painted extent of one text, in view coordinates.
struct Extent {
  int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
  bool empty() const { return maxX < minX; }
};

Extent Measure(TextRenderer& text, const DrawnText& t) {
  constexpr int kMargin = 300;  // room on every side of the view
  Surface wide(kViewSize + 2 * kMargin, kViewSize + 2 * kMargin);
  text.DrawOutlined(wide, t.x + kMargin, t.y + kMargin, t.size, RGB(1, 1, 1), RGB(2, 2, 2), t.text);
  Extent e;
  for (int y = 0; y < wide.height; ++y)
    for (int x = 0; x < wide.width; ++x) {
      if (wide.At(x, y) == 0) continue;
      e.minX = std::min(e.minX, x - kMargin);
      e.maxX = std::max(e.maxX, x - kMargin);
      e.minY = std::min(e.minY, y - kMargin);
      e.maxY = std::max(e.maxY, y - kMargin);
    }
  return e;
}

}  // namespace

TEST(TextsFit, EveryFixedTextOfEveryScreenLiesInsideTheView) {
  std::set<DrawnText> drawn;
  auto note = [&](Noted& s) { drawn.insert(s.platform.drawn.begin(), s.platform.drawn.end()); };
  {
    Noted s;  // the title with no game
    s.game.g.mode = ModeTitle;
    s.Turns(1);
    note(s);
  }
  {
    Noted s;  // the options menu, both settings on, then both off
    s.game.g.mode = ModeOptions;
    s.Turns(1);
    s.game.g.soundOn = false;
    s.game.g.bgmOn = false;
    s.Turns(1);
    note(s);
  }
  {
    Noted s;
    s.StartedIn(ModePause);
    s.Turns(1);
    note(s);
  }
  {
    Noted s;  // play with the quick-save notice and the widest time a game can set
    s.StartedIn(ModePlay);
    s.game.g.timeLeft = 32767;  // counted down before it is drawn
    s.game.g.saveShownUntil = s.game.g.frameCount + 5;
    s.Turns(1);
    note(s);
  }
  for (Mode hit : {ModeClearHit, ModeTimeUpHit, ModeMissHit}) {
    Noted s;  // each result through its band and the menu's fade-in
    s.StartedIn(hit);
    s.Turns(100);
    note(s);
  }

  // Each text must have been drawn, so a screen that stopped drawing one is noticed too.
  const std::string versionLine = std::string(kProgramName) + kVersion;
  // clang-format off
  const char* const expected[] = {
      versionLine.c_str(), "Start", "Load", "Open", "Option", "Exit",          // title
      "SOUND", "BGM", "OK", "ON", "OFF",                                       // options
      "Pause", "PauseKey : Resume", "JumpKey  : Return Main",                  // pause
      "Time:32766", "Save...",                                                 // play
      "ReStart", "Return Main", "Clear", "Time Over", "Miss !", "Time:300",    // result
  };
  // clang-format on
  for (const char* text : expected) {
    bool seen = std::any_of(drawn.begin(), drawn.end(), [&](const DrawnText& t) { return t.text == text; });
    EXPECT_TRUE(seen) << "never drawn: " << text;
  }

  TextRenderer renderer;
  for (const DrawnText& t : drawn) {
    Extent e = Measure(renderer, t);
    ASSERT_FALSE(e.empty()) << "no face found, or nothing painted for \"" << t.text << "\"";
    EXPECT_TRUE(e.minX >= 0 && e.maxX < kViewSize && e.minY >= 0 && e.maxY < kViewSize)
        << "\"" << t.text << "\" at (" << t.x << "," << t.y << ") size " << t.size << " paints x " << e.minX << ".."
        << e.maxX << ", y " << e.minY << ".." << e.maxY;
  }
}
