// What the editor keeps safe: the player's own files during a play-test, the
// memory of its history, the file on disk against a partial stroke, text the
// file cannot hold, and work another program wrote meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_maker.h"
#include "authoring/editor_session.h"
#include "core/keys.h"
#include "data/config_file.h"
#include "loop/main_loop.h"
#include "loop/turn_guard.h"
#include "platform/headless/headless_editor_host.h"
#include "platform/text_codec.h"
#include "support/test_support.h"

using namespace qv;

namespace {

// A walled room of 8 rows with the player start at (6,1), beside the sample tileset.
std::string RoomText(const std::string& title = "Room", int cols = 10) {
  std::string text = "\"" + title + "\",\"\",\"tiles.png\"\r\n3000,4,8," + std::to_string(cols) +
                     "\r\n\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n";
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < cols; ++c)
      text += r == 0 || r == 7 || c == 0 || c == cols - 1 ? " 2" : r == 6 && c == 1 ? " 1" : " 0";
    text += "\r\n";
  }
  return text;
}

std::string RoomIn(const std::string& dir, const std::string& text = RoomText()) {
  qvtest::WriteFile(dir + "/tiles.png", qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/tiles.png"));
  qvtest::WriteFile(dir + "/room.qvg", text);
  return dir + "/room.qvg";
}

// Read as the editor reads it, through archives too.
EditorModel Open(Files& files, const std::string& path) {
  std::string bytes, error;
  EXPECT_TRUE(ReadEditedFile(files, path, bytes)) << path;
  std::optional<GameDocument> doc = GameDocument::Parse(bytes, error);
  if (!doc) doc = GameDocument::Parse(RoomText(), error);  // the expectation above has failed the test
  return EditorModel(std::move(*doc));
}

// A session on the headless host, turn by turn.
struct Editor {
  HeadlessPlatform platform;
  HeadlessEditorHost host;
  EditorSession session;
  EditorInput in;
  Editor(const std::string& path, HeadlessEditorScript script = {}, size_t undoBudget = EditorModel::kDefaultUndoBudget)
      : host(platform, std::move(script)), session(host, path, Budgeted(Open(platform.parts().files, path), undoBudget)) {
    in.width = 1024;
    in.height = 720;
    Turn();
  }
  static EditorModel Budgeted(EditorModel model, size_t budget) {
    model.SetUndoBudget(budget);
    return model;
  }
  void Turn() {
    session.Turn(in);
    in.keys.clear();
    in.text.clear();
    for (bool& p : in.pressed) p = false;
  }
  void Key(int vk, bool ctrl = false, bool shift = false, bool alt = false) {
    in.keys = {vk};
    in.ctrl = ctrl, in.shift = shift, in.alt = alt;
    Turn();
    in.ctrl = in.shift = in.alt = false;
  }
  void PointAt(int row, int col) {
    const ViewRect v = session.mapView();
    const int z = session.zoom();
    in.mouseX = v.x + col * z - session.scrollX() * z / 32 + z / 2;
    in.mouseY = v.y + row * z - session.scrollY() * z / 32 + z / 2;
  }
  int Cell(int r, int c) const { return session.model().doc().Cell(r, c); }
};

int SavedCell(const std::string& path, int r, int c) {
  std::string error;
  return GameDocument::Parse(qvtest::ReadFile(path), error)->Cell(r, c);
}

}  // namespace

// A play-test runs with the user's bindings and switches, and its quick save
// stays in its own memory: the player's save of the game keeps its bytes.
TEST(EditorSafety, APlayTestUsesTheUsersSettingsAndLeavesThePlayersSaveAlone) {
  const std::string dir = qvtest::MakeTempDir();
  const std::string path = RoomIn(dir);
  qvtest::WriteFile(dir + "/system/placeholder", "");
  {
    HeadlessScript s;
    s.programDir = dir;
    HeadlessPlatform p(s);
    Game game(p.parts());
    SetStartValues(game);
    game.g.keyRight = 'D';
    game.g.keyJump = 'Z';
    game.g.keySave = 'R';
    game.g.soundOn = 0;
    game.g.bgmOn = 0;
    WriteConfigFile(game);
  }
  const std::string save = dir + "/system/Room.sav", saveBytes = "the player's own progress";
  qvtest::WriteFile(save, saveBytes);

  HeadlessScript script;
  script.programDir = dir;
  script.maxTurns = 60;
  script.taps = {{kVkF1 + 4, 3}, {'Z', 12}, {'R', 40}};
  script.holds = {{'D', 6, 30}};
  HeadlessPlatform platform(script);
  HeadlessEditorHost host(platform, {});
  long startX = -1, endX = -1;
  bool scratchSaved = false, stillTesting = false;
  host.afterTurn = [&](const EditorSession& s) {
    if (!s.playGame()) return;
    if (platform.turn() == 5) startX = s.playGame()->g.playerX;
    if (platform.turn() == 31) endX = s.playGame()->g.playerX;
    if (s.playFiles()->written().count(save)) scratchSaved = true;
    stillTesting = true;
  };
  EXPECT_EQ(RunEditor(host, path, false), 0);
  ASSERT_TRUE(stillTesting);
  EXPECT_GT(endX, startX) << "D is the user's Right";
  EXPECT_TRUE(scratchSaved) << "R saved, into the play-test's memory";
  EXPECT_EQ(qvtest::ReadFile(save), saveBytes);
  EXPECT_TRUE(platform.EventsOf(EventKind::Sound).empty()) << "sound is off in the configuration";
}

// The play-test plays what the editor holds: an unsaved title and map, not the file's.
TEST(EditorSafety, APlayTestPlaysTheUnsavedGame) {
  const std::string path = RoomIn(qvtest::MakeTempDir());
  Editor e(path);
  e.Key(kVkF1 + 1);  // F2: the title
  e.in.text = " two";
  e.Turn();
  e.Key(kVkReturn);
  e.PointAt(6, 1);
  e.Turn();
  e.Key(kVkRight);  // the cursor to (6,2), where the start goes
  e.Key('1');
  for (int t = 0; t < 45; ++t) e.Turn();
  e.Key(kVkSpace);
  e.Turn();
  e.Key(kVkF1 + 4, false, true);  // Shift+F5: from the cursor
  ASSERT_TRUE(e.session.playTesting()) << e.session.status();
  EXPECT_EQ(e.session.playGame()->g.gameTitle, "Room two");
  EXPECT_EQ(qvtest::ReadFile(path), RoomText());
}

// History past its budget drops its oldest steps, says so, and the saved state
// it can no longer reach leaves the document dirty.
TEST(EditorSafety, UndoKeepsWithinItsBudget) {
  const std::string path = RoomIn(qvtest::MakeTempDir());
  Editor e(path, {}, 4096);
  e.Key('A', true);  // everything selected
  for (int i = 0; i < 20; ++i) e.Key(i % 2 ? static_cast<int>('F') : static_cast<int>(kVkDelete));
  EXPECT_LE(e.session.model().undoBytes(), 4096u);
  EXPECT_LT(e.session.model().undoDepth(), 20u);
  EXPECT_GE(e.session.model().undoDepth(), 1u);
  EXPECT_NE(e.session.status().find("oldest steps were dropped"), std::string::npos) << e.session.status();
  while (e.session.model().undoDepth() > 0) e.Key('Z', true);
  EXPECT_TRUE(e.session.model().dirty()) << "the file's own state went with the dropped steps";
}

// 200 fills of the whole largest map, each a megabyte of changed cells, stay
// within the default budget where a gigabyte of memory is all there is.
TEST(EditorSafety, TwoHundredWholeMapFillsFitInAGigabyte) {
  std::string text = "\"Big\",\"\",\"tiles.png\"\r\n3000,4,1023,1023\r\n\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n";
  const std::string row = std::string(2 * 1023, ' ').replace(1, 1, "1") + "\r\n";
  text += row;
  for (int r = 1; r < 1023; ++r) text += std::string(2 * 1023, ' ') + "\r\n";
  std::string error;
  std::optional<GameDocument> doc = GameDocument::Parse(text, error);
  ASSERT_TRUE(doc) << error;
  auto work = [&]() -> std::string {
    EditorModel model(std::move(*doc));
    for (int i = 0; i < 200; ++i)
      if (!model.Fill(CellRect{1, 0, 1022, 1022}, i % 2 ? 0 : 2)) return "fill " + std::to_string(i) + " refused";
    if (model.undoBytes() > EditorModel::kDefaultUndoBudget) return "over the budget";
    if (model.droppedSteps() == 0) return "nothing dropped";
    while (model.Undo()) {
    }
    // The oldest step kept undone leaves the fill before it.
    const size_t kept = 200 - model.droppedSteps();
    const int expected = (200 - kept - 1) % 2 ? 0 : 2;
    return model.doc().Cell(500, 500) == expected ? "ok" : "wrong cells after undo";
  };
#ifdef _WIN32
  GTEST_SKIP() << "no child process to give a memory limit: Windows has no fork to run the fills in";
#endif
  if (!qvtest::MemoryCanBeLimited()) GTEST_SKIP() << "no memory limit under a sanitizer";
  EXPECT_EQ(qvtest::RunLimited(work, size_t{1} << 30, 120), "ok");
}

// Ctrl+S in the middle of a stroke saves the cells painted so far as a step
// of their own: undoing them makes the map differ from the file again.
TEST(EditorSafety, ASaveEndsTheStroke) {
  const std::string path = RoomIn(qvtest::MakeTempDir());
  Editor e(path);
  e.PointAt(2, 2);
  e.in.pressed[kButtonLeft] = e.in.down[kButtonLeft] = true;
  e.Turn();
  e.PointAt(2, 3);
  e.Turn();
  e.Key('S', true);
  EXPECT_FALSE(e.session.model().dirty());
  EXPECT_EQ(SavedCell(path, 2, 3), 2);
  e.PointAt(2, 4);
  e.Turn();
  e.in.down[kButtonLeft] = false;
  e.Turn();
  EXPECT_TRUE(e.session.model().dirty());
  EXPECT_EQ(e.session.model().undoDepth(), 2u);

  e.Key('Z', true);  // the cell after the save: back to what the file holds
  EXPECT_EQ(e.Cell(2, 4), 0);
  EXPECT_FALSE(e.session.model().dirty());
  e.Key('Z', true);  // the saved cells: the file still holds them
  EXPECT_EQ(e.Cell(2, 2), 0);
  EXPECT_EQ(SavedCell(path, 2, 2), 2);
  EXPECT_TRUE(e.session.model().dirty());
}

TEST(EditorSafety, AltUpWithAStartInRow1023IsRefused) {
  std::string text = "\"Tall\",\"\",\"tiles.png\"\r\n3000,4,1030,4\r\n\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n";
  for (int r = 0; r < 1030; ++r) text += r == 1023 ? " 0 1 0 0\r\n" : " 0 0 0 0\r\n";
  const std::string path = RoomIn(qvtest::MakeTempDir(), text);
  Editor e(path);
  e.Key(kVkUp, false, false, true);
  EXPECT_EQ(e.session.model().doc().rows(), 1030);
  EXPECT_EQ(e.Cell(1023, 1), 1);
  EXPECT_NE(e.session.status().find("start"), std::string::npos) << e.session.status();
  e.Key(kVkDown, false, false, true);  // at the bottom nothing moves: allowed
  EXPECT_EQ(e.session.model().doc().rows(), 1031);
}

// Header text a code page 932 file cannot hold is refused as it is typed,
// never saved as '?'; files in UTF-8 or plain ASCII take every character.
TEST(EditorSafety, TypedTitleKeepsToWhatTheFileCanHold) {
  std::string cp932Title;
  ASSERT_TRUE(Utf8ToCp932("森", cp932Title));
  const struct {
    std::string title;  // as the file holds it
    std::string after;  // the title after typing, UTF-8
    bool refused;
  } cases[] = {
      {cp932Title, "森水", true},
      {"森", "森水ä😀", false},  // a UTF-8 file
      {"Room", "Room水ä😀", false},
  };
  for (const auto& c : cases) {
    const std::string path = RoomIn(qvtest::MakeTempDir(), RoomText(c.title));
    Editor e(path);
    e.Key(kVkF1 + 1);
    e.in.text = "水ä😀";
    e.Turn();
    EXPECT_EQ(e.session.status().find("not typed") != std::string::npos, c.refused) << e.session.status();
    e.Key(kVkReturn);
    e.Key('S', true);
    EXPECT_EQ(e.session.model().doc().Item(kItemTitle), c.after);
    std::string error;
    std::optional<GameDocument> saved = GameDocument::Parse(qvtest::ReadFile(path), error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->Item(kItemTitle), c.after) << "saved as it shows";
    EXPECT_EQ(qvtest::ReadFile(path).find('?'), std::string::npos);
  }
}

// A file another program wrote after the editor read it is not written over
// without asking; an unchanged one is saved without a question.
TEST(EditorSafety, ASaveAsksBeforeWritingOverAFileChangedOnDisk) {
  const std::string theirs = RoomText("Theirs");
  const struct {
    bool changed;
    std::deque<bool> answers;
    bool ours;  // the file ends with the editor's map
    size_t questions;
  } cases[] = {{false, {}, true, 0}, {true, {false}, false, 1}, {true, {true}, true, 1}};
  for (const auto& c : cases) {
    const std::string path = RoomIn(qvtest::MakeTempDir());
    HeadlessEditorScript script;
    script.answers = c.answers;
    Editor e(path, script);
    e.PointAt(3, 3);
    e.in.pressed[kButtonLeft] = e.in.down[kButtonLeft] = true;
    e.Turn();
    e.in.down[kButtonLeft] = false;
    e.Turn();
    if (c.changed) qvtest::WriteFile(path, theirs);
    e.Key('S', true);
    EXPECT_EQ(e.host.questions().size(), c.questions);
    EXPECT_EQ(qvtest::ReadFile(path) == theirs, !c.ours) << c.changed;
    EXPECT_EQ(e.session.model().dirty(), !c.ours);
  }
}

// A game changed on disk is offered again; taken, the editor shows it.
TEST(EditorSafety, AGameChangedOnDiskIsOfferedForReading) {
  const std::string path = RoomIn(qvtest::MakeTempDir());
  HeadlessEditorScript script;
  script.answers = {true};
  Editor e(path, script);
  std::string changed = RoomText();
  changed.replace(changed.find(" 0"), 2, " 6");
  qvtest::WriteFile(path, changed);
  for (int t = 0; t < 100; ++t) e.Turn();
  ASSERT_EQ(e.host.questions().size(), 1u);
  EXPECT_EQ(e.Cell(1, 1), 6);
  EXPECT_FALSE(e.session.model().dirty());
  for (int t = 0; t < 100; ++t) e.Turn();
  EXPECT_EQ(e.host.questions().size(), 1u) << "asked once";
}

// A game inside a ZIP opens read-only: Save says why, Save As writes the game
// and its tileset into a folder of the user's.
TEST(EditorSafety, AGameInAnArchiveIsSavedElsewhere) {
  const std::string dir = qvtest::MakeTempDir();
  const std::string tiles = qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/tiles.png");
  qvtest::WriteFile(dir + "/pack.zip", archivetest::ZipBytes({{"room/room.qvg", RoomText()}, {"room/tiles.png", tiles}}));
  const std::string out = dir + "/mine";
  qvtest::WriteFile(out + "/placeholder", "");
  HeadlessEditorScript script;
  script.saveAsPaths = {out + "/room.qvg"};
  Editor e(dir + "/pack.zip/room/room.qvg", script);
  e.PointAt(3, 3);
  e.in.pressed[kButtonLeft] = e.in.down[kButtonLeft] = true;
  e.Turn();
  e.in.down[kButtonLeft] = false;
  e.Turn();
  e.Key('S', true);
  EXPECT_TRUE(e.session.model().dirty());
  EXPECT_NE(e.session.status().find("Ctrl+Shift+S"), std::string::npos) << e.session.status();
  e.Key('S', true, true);
  EXPECT_FALSE(e.session.model().dirty()) << e.session.status();
  EXPECT_EQ(e.session.path(), out + "/room.qvg");
  EXPECT_EQ(SavedCell(out + "/room.qvg", 3, 3), 2);
  EXPECT_EQ(qvtest::ReadFile(out + "/tiles.png"), tiles);
}

// An idle editor draws nothing; the pointer moving draws again.
TEST(EditorSafety, AnIdleEditorDrawsNothing) {
  Editor e(RoomIn(qvtest::MakeTempDir()));
  for (int t = 0; t < 5; ++t) e.Turn();
  EXPECT_FALSE(e.session.drawn());
  e.PointAt(2, 2);
  e.Turn();
  EXPECT_TRUE(e.session.drawn());
  e.Turn();
  EXPECT_FALSE(e.session.drawn());
}

// A comment after a map line stays after that line's cells through every kind of edit, in either encoding.
TEST(EditorSafety, ACommentAfterAMapLineSurvivesEveryEdit) {
  std::string cp932Note;
  ASSERT_TRUE(Utf8ToCp932("  ; 秘密の通路", cp932Note));
  const struct {
    const char* name;
    bool (*edit)(EditorModel&);
  } edits[] = {
      {"paint", [](EditorModel& m) { return m.Paint(2, 2, 6); }},
      {"column added", [](EditorModel& m) { return m.InsertCol(1); }},
      {"column removed", [](EditorModel& m) { return m.RemoveCol(1); }},
      {"row added above", [](EditorModel& m) { return m.InsertRow(0); }},
      {"map resized", [](EditorModel& m) { return m.Resize(9, 12); }},
      {"painted then undone", [](EditorModel& m) { return m.Paint(2, 2, 6) && m.Undo(); }},
  };
  for (const std::string& note : {std::string("  ; the secret passage"), cp932Note}) {
    std::string text = RoomText();
    const size_t lineEnd = text.find("\r\n", text.find(" 2 0 0"));  // map row 1
    text.insert(lineEnd, note);
    for (const auto& e : edits) {
      std::string error;
      EditorModel model(*GameDocument::Parse(text, error));
      ASSERT_TRUE(e.edit(model)) << e.name;
      const std::string saved = model.doc().Serialize();
      EXPECT_NE(saved.find(note + "\r\n"), std::string::npos) << e.name;
      std::optional<GameDocument> again = GameDocument::Parse(saved, error);
      ASSERT_TRUE(again) << e.name << ": " << error;
      EXPECT_EQ(again->cols(), model.doc().cols()) << e.name;
    }
  }
}

// A play frame that fails says so over the play-test's picture, frame after frame, until Escape.
TEST(EditorSafety, AFailingPlayFrameShowsItsFailure) {
  // The stage's text on its 224 x 224 picture (its time) fails, as a frame's run-time failure would.
  struct FailingText : HeadlessPlatform {
    void DrawOutlinedText(Surface& dest, int x, int y, int points, Colour outline, Colour fill,
                          const std::string& utf8) override {
      if (dest.width == kViewSize) Fail(6);
      HeadlessPlatform::DrawOutlinedText(dest, x, y, points, outline, fill, utf8);
    }
    void DrawText(Surface& dest, int x, int y, int points, Colour colour, const std::string& utf8) override {
      if (dest.width == kViewSize) Fail(6);
      HeadlessPlatform::DrawText(dest, x, y, points, colour, utf8);
    }
  } platform;
  HeadlessEditorHost host(platform, {});
  const std::string path = RoomIn(qvtest::MakeTempDir());
  EditorSession session(host, path, Open(platform.parts().files, path));
  EditorInput in;
  in.width = 1024, in.height = 720;
  auto turn = [&](std::vector<int> keys) {
    in.keys = std::move(keys);
    EXPECT_FALSE(RunGuardedTurn([&] { session.Turn(in); })) << "the frame loop's guard takes the failure";
  };
  turn({kVkF1 + 4});
  ASSERT_TRUE(session.playTesting()) << session.status();
  for (int t = 0; t < 60 && session.playFailure().empty(); ++t) turn({});
  EXPECT_NE(session.playFailure().find("PlayFrame failed: 6 Overflow"), std::string::npos) << session.playFailure();
  EXPECT_TRUE(session.playTesting());
  // The failure is drawn over the picture: the box's colour stands where the view's top is.
  const ViewRect v = session.mapView();
  const Surface& w = session.window();
  const int x = v.x + (v.w - 224) / 2 + 2, y = v.y + (v.h - 224) / 2 + 2;
  EXPECT_EQ(w.At(x, y), RGB(20, 20, 24));
  turn({kVkEscape});
  EXPECT_FALSE(session.playTesting());
  EXPECT_TRUE(session.playFailure().empty());
}
