// The checker on the game being edited: its warnings are the ones the checker
// gives for the file as a save would write it, and each one leads to its cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/check.h"
#include "authoring/editor_check.h"
#include "authoring/editor_model.h"
#include "authoring/editor_session.h"
#include "core/keys.h"
#include "data/game_file.h"
#include "platform/headless/headless_editor_host.h"
#include "platform/headless/headless_platform.h"
#include "support/test_support.h"

namespace {

using namespace qv;

const std::string kMeadow = qvtest::SourceDir() + "/games/meadow/";

GameDocument ParseOrFail(const std::string& bytes) {
  std::string error;
  auto doc = GameDocument::Parse(bytes, error);
  EXPECT_TRUE(doc.has_value()) << error;
  return doc ? *doc : GameDocument();
}

// A folder with the sample tileset and effects (not the tune, nor the extension's effects).
std::string Folder() {
  std::string dir = qvtest::MakeTempDir();
  for (const char* name : {"tiles.png", "jump.wav", "stomp.wav", "clear.wav", "miss.wav"})
    qvtest::WriteFile(dir + "/" + name, qvtest::ReadFile(kMeadow + name));
  return dir;
}

// Seventeen skin rectangles, the fourth outside the tileset.
std::string SkinRects() {
  std::string out;
  for (int slot = 0; slot < 17; ++slot) out += slot == 3 ? "9000,0,0,0,32,32\n" : "0,0,0,0,32,32\n";
  return out;
}

// Code page 932 title and note, LF ends, padded cells, and an extension block whose effects are missing.
std::string Cp932Game() {
  return "\"\x83\x65\x83\x58\x83\x67\",\"\x83\x6d\x81\x5b\x83\x67\",tiles.png\n"
         "3000,4,4,5\n"
         "\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"null.mid\"\n"
         "0202020202\n"
         "0201000602\n"
         "0200000502\n"
         "0202020202\n"
         "16\n"
         "1,2\n"
         "255,255,255,0,0,0,255,255,255,128,128,128,255,0,0,0,0,255,100,100,100\n"
         "4,10,15,10,\"cursor.wav\",\"decide.wav\"\n"
         "Skin\n" + SkinRects();
}

std::vector<std::string> Lines(const std::vector<EditorWarning>& warnings) {
  std::vector<std::string> out;
  for (const EditorWarning& w : warnings)
    out.push_back(std::to_string(w.line) + ":" + std::to_string(w.col) + ": " + w.level + ": " + w.text);
  return out;
}

std::vector<std::string> Lines(const std::vector<CheckNote>& notes) {
  std::vector<std::string> out;
  for (const CheckNote& n : notes)
    out.push_back(std::to_string(n.line) + ":" + std::to_string(n.col) + ": " +
                  (n.level == CheckLevel::Error ? "error" : "warning") + ": " + n.text);
  return out;
}

// Each edit is applied to the model; the live warnings must equal what the checker
// says about the saved bytes, and the header places what the loader notes.
TEST(EditorCheck, LiveWarningsAreTheCheckersOnTheFileAsSaved) {
  struct Case {
    const char* what;
    std::function<void(EditorModel&)> edit;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](EditorModel&) {}},
      {"goal erased", [](EditorModel& m) { m.Paint(1, 3, 0); }},
      {"walker left without floor", [](EditorModel& m) { m.Paint(3, 3, 0); m.Paint(2, 1, 5); m.Paint(3, 1, 0); }},
      {"a longer title moves the tileset's column, a missing effect",
       [](EditorModel& m) { m.SetItem(kItemTitle, "長いタイトル"); m.SetItem(kItemStompSound, "gone.wav"); }},
      {"rows added move the extension block; an open border",
       [](EditorModel& m) { m.AddLine(Edge::Top); m.AddLine(Edge::Bottom); m.AddLine(Edge::Bottom); }},
      {"rows and a column removed", [](EditorModel& m) { m.RemoveLine(Edge::Bottom); m.RemoveLine(Edge::Right); }},
      {"time limit and walk period below 1",
       [](EditorModel& m) { m.SetItem(kItemTimeLimit, "0"); m.SetItem(kItemWalkPeriod, "-2"); }},
  };
  for (const Case& c : cases) {
    const std::string dir = Folder();
    const std::string path = dir + "/game.qvg";
    qvtest::WriteFile(path, Cp932Game());
    HeadlessPlatform platform;
    EditorModel model(ParseOrFail(Cp932Game()));
    EditorChecker checker;
    checker.Rebase(platform, path, model.doc());
    checker.Check(model.doc(), model.headerRevision());  // the first check, as the editor makes at open
    c.edit(model);
    const std::vector<std::string> live = Lines(checker.Check(model.doc(), model.headerRevision()));

    const std::string saved = dir + "/saved.qvg";
    qvtest::WriteFile(saved, model.doc().Serialize());
    EXPECT_EQ(live, Lines(CheckGameFile(platform, saved))) << c.what;
    EXPECT_GE(live.size(), 3u) << c.what;  // the extension's missing effects and skin rectangle at least

    Game game(platform);
    MapLayout layout;
    ASSERT_FALSE(LoadGameFileQuietly(game, saved, layout).has_value()) << c.what;
    const HeaderPlaces places = model.doc().Places();
    EXPECT_EQ(places.firstMapLine, layout.firstMapLine) << c.what;
    for (int i = 0; i < kHeaderItems; ++i) {
      EXPECT_EQ(places.items[i].line, layout.header[i].line) << c.what << " item " << i;
      EXPECT_EQ(places.items[i].col, layout.header[i].col) << c.what << " item " << i;
    }
  }
}

TEST(EditorCheck, HeaderPlacesOfTheSampleGamesAreTheLoaders) {
  for (const char* name : {"meadow/meadow.qvg", "caverns/caverns.qvg", "skyfort/skyfort.qvg"}) {
    const std::string path = qvtest::SourceDir() + "/games/" + name;
    HeadlessPlatform platform;
    Game game(platform);
    MapLayout layout;
    ASSERT_FALSE(LoadGameFileQuietly(game, path, layout).has_value()) << name;
    const HeaderPlaces places = ParseOrFail(qvtest::ReadFile(path)).Places();
    EXPECT_EQ(places.firstMapLine, layout.firstMapLine) << name;
    for (int i = 0; i < kHeaderItems; ++i) {
      EXPECT_EQ(places.items[i].line, layout.header[i].line) << name << " item " << i;
      EXPECT_EQ(places.items[i].col, layout.header[i].col) << name << " item " << i;
    }
  }
}

// A file that does not load shows its load failure until a save makes it load.
TEST(EditorCheck, AFileThatFailsToLoadShowsItsErrorUntilSaved) {
  const std::string dir = qvtest::MakeTempDir();  // no tileset beside it
  const std::string path = dir + "/game.qvg";
  qvtest::WriteFile(path, Cp932Game());
  HeadlessPlatform platform;
  EditorModel model(ParseOrFail(Cp932Game()));
  EditorChecker checker;
  checker.Rebase(platform, path, model.doc());
  std::vector<EditorWarning> warnings = checker.Check(model.doc(), model.headerRevision());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, "error");
  EXPECT_EQ(warnings[0].line, 1);
  EXPECT_NE(warnings[0].text.find("tiles.png"), std::string::npos) << warnings[0].text;
  qvtest::WriteFile(dir + "/tiles.png", qvtest::ReadFile(kMeadow + "tiles.png"));
  checker.Rebase(platform, path, model.doc());
  warnings = checker.Check(model.doc(), model.headerRevision());
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].level, "warning");
}

// A click on a listed warning, at the panel row the view draws it in, moves the
// cursor to its cell and scrolls it into view.
TEST(EditorCheck, AClickOnAListedWarningJumpsToItsCell) {
  // 40 rows: the walker without floor at row 36 lies below the first screen at 1x.
  std::string text = "\"Tall\",\"\",\"tiles.png\"\r\n3000,4,40,8\r\n"
                     "\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"\"\r\n";
  for (int r = 0; r < 40; ++r)
    text += r == 0 || r == 39 ? " 2 2 2 2 2 2 2 2\r\n" : r == 1 ? " 2 1 0 0 0 0 0 2\r\n"
                            : r == 36 ? " 2 0 0 5 0 0 0 2\r\n" : " 2 0 0 0 0 0 0 2\r\n";
  const std::string path = Folder() + "/tall.qvg";
  qvtest::WriteFile(path, text);
  HeadlessPlatform platform;
  HeadlessEditorHost host(platform, {});
  EditorSession session(host, path, EditorModel(ParseOrFail(text)));
  EditorInput in;
  in.width = 1024;
  in.height = 720;
  ASSERT_TRUE(session.Turn(in));
  // No goal (first map line), then the walker: line 4 + 36, column 2 * 3 + 1.
  ASSERT_EQ(session.warnings().size(), 2u);
  EXPECT_EQ(session.warnings()[0].line, 4);
  EXPECT_NE(session.warnings()[0].text.find("no goal"), std::string::npos);
  EXPECT_EQ(session.warnings()[1].line, 40);
  EXPECT_EQ(session.warnings()[1].col, 7);
  EXPECT_EQ(session.scrollY(), 0);

  const ViewRect row = EditorLayout::For(in.width, in.height).WarningRow(1);
  in.mouseX = row.x + row.w / 2;
  in.mouseY = row.y + row.h / 2;
  in.down[kButtonLeft] = in.pressed[kButtonLeft] = true;
  ASSERT_TRUE(session.Turn(in));
  EXPECT_EQ(session.cursorRow(), 36);
  EXPECT_EQ(session.cursorCol(), 3);
  EXPECT_EQ(session.currentWarning(), 1);
  EXPECT_GT(session.scrollY(), 0);
  // Scroll is in map pixels at 32 a cell; the view shows h * 32 / zoom of them.
  const int viewPixels = session.mapView().h * 32 / session.zoom();
  EXPECT_GE(36 * 32, session.scrollY());
  EXPECT_LE(37 * 32, session.scrollY() + viewPixels);

  // A click just below the last listed row jumps nowhere.
  in.down[kButtonLeft] = in.pressed[kButtonLeft] = false;
  session.Turn(in);
  const ViewRect below = EditorLayout::For(in.width, in.height).WarningRow(2);
  in.mouseY = below.y + below.h / 2;
  in.down[kButtonLeft] = in.pressed[kButtonLeft] = true;
  in.keys = {kVkHome};
  session.Turn(in);
  EXPECT_EQ(session.cursorCol(), 0);
  EXPECT_EQ(session.currentWarning(), 1);
}

}  // namespace
