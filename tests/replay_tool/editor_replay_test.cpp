// The editor driven through the replay tool, as an author's script would.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/item_text.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> RunEditor(const std::vector<std::string>& args, const std::string& game, int* status = nullptr) {
  std::vector<std::string> all = {"--edit"};
  all.insert(all.end(), args.begin(), args.end());
  all.insert(all.end(), {"--", game});
  return qvtest::RunReplayTool(all, status);
}

// The JSON text of member `name` of a line (numbers, booleans, arrays of numbers).
std::string Member(const std::string& line, const std::string& name) {
  size_t at = line.find("\"" + name + "\":");
  if (at == std::string::npos) return "<none>";
  at += name.size() + 3;
  int depth = 0;
  size_t end = at;
  for (; end < line.size(); ++end) {
    char c = line[end];
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
  }
  return line.substr(at, end - at);
}

std::string StateAt(const std::vector<std::string>& lines, long turn) {
  for (const auto& l : lines)
    if (l.rfind("{\"turn\":" + std::to_string(turn) + ",", 0) == 0 && l.find("\"state\":true") != std::string::npos)
      return l;
  return "";
}

const char* kHeader = "\"Room\",\"\",\"tiles.png\"\r\n3000,4,6,8\r\n\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"\"\r\n";
const char* kRoom =
    " 2 2 2 2 2 2 2 2\r\n"
    " 2 0 0 0 0 0 0 2\r\n"
    " 2 0 0 0 0 0 0 2\r\n"
    " 2 0 0 0 0 0 0 2\r\n"
    " 2 1 0 0 0 0 6 2\r\n"
    " 2 2 2 2 2 2 2 2\r\n";

// A game in a fresh folder, beside the sample tileset and effects.
std::string MakeRoom(const std::string& map = kRoom) {
  std::string dir = qvtest::MakeTempDir();
  for (const char* name : {"tiles.png", "jump.wav", "stomp.wav", "clear.wav", "miss.wav"})
    qvtest::WriteFile(dir + "/" + name, qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/" + name));
  qvtest::WriteFile(dir + "/room.qvg", kHeader + map);
  return dir + "/room.qvg";
}

// The centre of cell (row, col) in window pixels, from the state line's view, zoom and scroll.
std::string CellPoint(const std::string& state, int row, int col) {
  std::string view = Member(Member(state, "editor"), "view");
  int vx = 0, vy = 0;
  std::sscanf(view.c_str(), "[%d,%d", &vx, &vy);
  int zoom = std::stoi(Member(state, "zoom")), sx = std::stoi(Member(state, "scrollX")), sy = std::stoi(Member(state, "scrollY"));
  return std::to_string(vx + col * zoom - sx * zoom / 32 + zoom / 2) + "," + std::to_string(vy + row * zoom - sy * zoom / 32 + zoom / 2);
}

TEST(EditorReplay, EditsUndoRedoStructureSaveAndReload) {
  const std::string game = MakeRoom();
  const std::string original = qvtest::ReadFile(game);
  const std::string first = StateAt(RunEditor({"--turns", "1", "--state", "1"}, game), 1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Member(first, "rows"), "6");
  EXPECT_EQ(Member(first, "warnings"), "[]");
  auto at = [&](int r, int c) { return CellPoint(first, r, c); };
  std::vector<std::string> script = {
      "--turns", "45", "--state-map",
      // Mouse: the default code (a wall) clicked into (2,2).
      "--mouse", at(2, 2) + "@2", "--click", "left@2",
      // Keyboard: the next code (hazard), the cursor right, Space paints.
      "--tap", "RightBracket@3", "--tap", "Right@4", "--tap", "Space@5",
      // The fill tool, dragged over (1,1)..(1,3).
      "--tap", "Tab@6", "--tap", "Tab@7", "--mouse", at(1, 1) + "@8", "--button", "left@8-10", "--mouse", at(1, 3) + "@10",
      // Shift+Left twice selects (1,1)..(1,3); copied, pasted at (3,1).
      "--hold", "Shift@12-13", "--tap", "Left@12", "--tap", "Left@13", "--hold", "Ctrl@15-15", "--tap", "C@15",
      "--tap", "Down@17", "--tap", "Down@18", "--hold", "Ctrl@19-19", "--tap", "V@19", "--state", "20",
      // Everything undone, then redone.
      "--hold", "Ctrl@21-31", "--tap", "Z@21", "--tap", "Z@22", "--tap", "Z@23", "--tap", "Z@24", "--state", "25",
      "--tap", "Y@27", "--tap", "Y@28", "--tap", "Y@29", "--tap", "Y@30", "--state", "31",
      // A row on top and a column at the left added; the bottom row and the right column removed.
      "--hold", "Alt@32-37", "--tap", "Up@32", "--tap", "Left@33", "--hold", "Shift@35-37", "--tap", "Down@35",
      "--tap", "Right@36", "--state", "38",
      "--hold", "Ctrl@41-41", "--tap", "S@41", "--state", "42"};
  int status = -1;
  auto lines = RunEditor(script, game, &status);
  EXPECT_EQ(status, 0);
  const std::string edited = StateAt(lines, 20), undone = StateAt(lines, 25), redone = StateAt(lines, 31);
  ASSERT_FALSE(edited.empty());
  EXPECT_EQ(Member(edited, "tileMap"),
            "[[2,2,2,2,2,2,2,2],[2,3,3,3,0,0,0,2],[2,0,2,3,0,0,0,2],[2,3,3,3,0,0,0,2],[2,1,0,0,0,0,6,2],[2,2,2,2,2,2,2,2]]");
  EXPECT_EQ(Member(edited, "undo"), "4");
  EXPECT_EQ(Member(edited, "dirty"), "true");
  EXPECT_EQ(Member(undone, "tileMap"),
            "[[2,2,2,2,2,2,2,2],[2,0,0,0,0,0,0,2],[2,0,0,0,0,0,0,2],[2,0,0,0,0,0,0,2],[2,1,0,0,0,0,6,2],[2,2,2,2,2,2,2,2]]");
  EXPECT_EQ(Member(undone, "dirty"), "false");
  EXPECT_EQ(Member(undone, "redo"), "4");
  EXPECT_EQ(Member(redone, "tileMap"), Member(edited, "tileMap"));
  const std::string reshaped = StateAt(lines, 38), saved = StateAt(lines, 42);
  EXPECT_EQ(Member(reshaped, "rows"), "6");
  EXPECT_EQ(Member(reshaped, "cols"), "8");
  EXPECT_EQ(Member(reshaped, "undo"), "8");
  EXPECT_EQ(Member(saved, "dirty"), "false");

  // Only the map lines changed; the header keeps its bytes (the size is the same).
  const std::string expected = std::string(kHeader) +
                               " 0 0 0 0 0 0 0 0\r\n"
                               " 0 2 2 2 2 2 2 2\r\n"
                               " 0 2 3 3 3 0 0 0\r\n"
                               " 0 2 0 2 3 0 0 0\r\n"
                               " 0 2 3 3 3 0 0 0\r\n"
                               " 0 2 1 0 0 0 0 6\r\n";
  EXPECT_EQ(qvtest::ReadFile(game), expected);
  const std::string reloaded = StateAt(RunEditor({"--turns", "1", "--state", "1", "--state-map"}, game), 1);
  EXPECT_EQ(Member(reloaded, "tileMap"), Member(reshaped, "tileMap"));
  EXPECT_EQ(Member(reloaded, "dirty"), "false");
  EXPECT_NE(original, expected);
}

TEST(EditorReplay, SavingUnchangedKeepsBytesAndATitleEditTouchesOneLine) {
  const std::string dir = qvtest::MakeTempDir();
  const std::string game = dir + "/meadow.qvg";
  const std::string bytes = qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/meadow.qvg");
  qvtest::WriteFile(game, bytes);
  // Beside its tileset, so the checker's load of the saved file succeeds.
  qvtest::WriteFile(dir + "/tiles.png", qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/tiles.png"));
  RunEditor({"--turns", "3", "--hold", "Ctrl@2-2", "--tap", "S@2"}, game);
  EXPECT_EQ(qvtest::ReadFile(game), bytes);

  // F2 edits the title: Japanese text from an input method appended, Enter takes it.
  auto lines = RunEditor({"--turns", "8", "--tap", "F2@2", "--text", "草原@3", "--tap", "Enter@4", "--hold", "Ctrl@5-5",
                          "--tap", "S@5", "--state", "6"},
                         game);
  EXPECT_EQ(Member(StateAt(lines, 6), "dirty"), "false");
  // The save reloads the game for the checker; the window keeps the editor's title all the same.
  EXPECT_EQ(Member(StateAt(lines, 6), "caption"), "\"meadow.qvg - Quorvelin editor\"");
  std::string title;
  ASSERT_TRUE(qv::Utf8ToCp932("はらっぱ大冒険", title));
  std::string longer;
  ASSERT_TRUE(qv::Utf8ToCp932("はらっぱ大冒険草原", longer));
  std::string expected = bytes;
  expected.replace(expected.find(title), title.size(), longer);
  EXPECT_EQ(qvtest::ReadFile(game), expected);
}

TEST(EditorReplay, PlayTestReachesTheGoalOfTheUnsavedMapAndReturns) {
  const std::string game = MakeRoom();
  const std::string original = qvtest::ReadFile(game);
  const std::string first = StateAt(RunEditor({"--turns", "1", "--state", "1"}, game), 1);
  // The goal code chosen with ']' (wall, hazard, bouncer, walker, goal), clicked into (4,3): not saved.
  std::vector<std::string> script = {"--turns", "700", "--state", "all", "--state-map",
                                     "--tap", "RightBracket@2", "--tap", "RightBracket@3", "--tap", "RightBracket@4",
                                     "--tap", "RightBracket@5", "--mouse", CellPoint(first, 4, 3) + "@6", "--click",
                                     "left@6", "--tap", "F5@8", "--hold", "Right@10-60"};
  auto lines = RunEditor(script, game);
  bool played = false, cleared = false, back = false;
  std::string beforePlay = StateAt(lines, 7);
  EXPECT_EQ(Member(beforePlay, "code"), "6");
  for (long t = 9; t <= 700 && !back; ++t) {
    std::string s = StateAt(lines, t);
    if (s.empty()) break;
    if (Member(Member(s, "editor"), "playTest") == "true") {
      played = true;
      EXPECT_NE(Member(s, "playerX"), "<none>");
      if (Member(s, "mode") == "4" || Member(s, "mode") == "7") cleared = true;
    } else if (played) {
      back = true;
      EXPECT_EQ(Member(s, "tileMap"), Member(beforePlay, "tileMap"));
      EXPECT_EQ(Member(s, "undo"), "1");
    }
  }
  EXPECT_TRUE(played);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(back);
  EXPECT_EQ(qvtest::ReadFile(game), original);  // a play-test saves nothing

  // Escape ends a play-test at once.
  lines = RunEditor({"--turns", "12", "--state", "9", "--state", "11", "--tap", "F5@8", "--tap", "Escape@10"}, game);
  EXPECT_EQ(Member(Member(StateAt(lines, 9), "editor"), "playTest"), "true");
  EXPECT_EQ(Member(Member(StateAt(lines, 11), "editor"), "playTest"), "false");
}

// The checker's warnings follow the edits a turn later, and F8 walks through their cells.
TEST(EditorReplay, WarningsFollowEditsAndF8JumpsToTheirCells) {
  const std::string dir = qvtest::MakeTempDir();
  for (const char* name : {"meadow.qvg", "tiles.png", "jump.wav", "stomp.wav", "clear.wav", "miss.wav", "tune.mid"})
    qvtest::WriteFile(dir + "/" + name, qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/" + name));
  EXPECT_EQ(Member(StateAt(RunEditor({"--turns", "1", "--state", "1"}, dir + "/meadow.qvg"), 1), "warnings"), "[]");

  const std::string game = MakeRoom();
  const std::string first = StateAt(RunEditor({"--turns", "1", "--state", "1"}, game), 1);
  EXPECT_EQ(Member(first, "warnings"), "[]");
  auto at = [&](int r, int c) { return CellPoint(first, r, c); };
  const std::string noGoal =
      "{\"line\":4,\"col\":1,\"level\":\"warning\",\"text\":\"the map has no goal (06): the stage cannot be cleared\"}";
  std::vector<std::string> script = {
      "--turns", "19", "--state", "all",
      // The goal at (4,6) erased with the right button, then painted back with code 6.
      "--mouse", at(4, 6) + "@2", "--click", "right@2",
      "--tap", "RightBracket@4", "--tap", "RightBracket@5", "--tap", "RightBracket@6", "--tap", "RightBracket@7",
      "--click", "left@8",
      // Erased again; a walker (code 5) put at (2,4) over an empty cell; the cursor sent home.
      "--click", "right@10", "--tap", "F8@12", "--tap", "LeftBracket@13", "--mouse", at(2, 4) + "@14",
      "--click", "left@14", "--tap", "Home@15", "--tap", "F8@17", "--hold", "Shift@18-18", "--tap", "F8@18"};
  auto lines = RunEditor(script, game);
  EXPECT_EQ(Member(StateAt(lines, 2), "warnings"), "[]");  // checked on the first turn without input
  EXPECT_EQ(Member(StateAt(lines, 3), "warnings"), "[" + noGoal + "]");
  EXPECT_EQ(Member(StateAt(lines, 9), "warnings"), "[]");
  const std::string jumped = StateAt(lines, 12);
  EXPECT_EQ(Member(jumped, "warnings"), "[" + noGoal + "]");
  EXPECT_EQ(Member(jumped, "cursorRow") + "," + Member(jumped, "cursorCol"), "0,0");
  const std::string two = Member(StateAt(lines, 16), "warnings");
  EXPECT_EQ(two.rfind("[" + noGoal + ",{\"line\":6,\"col\":9,\"level\":\"warning\",\"text\":\"this walker has no floor", 0), 0u)
      << two;
  for (auto [turn, cell] : std::vector<std::pair<long, std::string>>{{15, "2,0"}, {17, "2,4"}, {18, "0,0"}}) {
    const std::string s = StateAt(lines, turn);
    EXPECT_EQ(Member(s, "cursorRow") + "," + Member(s, "cursorCol"), cell) << "turn " << turn;
  }
}

TEST(EditorReplay, NewGameFromTheTemplate) {
  const std::string dir = qvtest::MakeTempDir();
  const std::string game = dir + "/mine/first.qvg";
  int status = -1;
  // The sample games beside the program give the tileset and the effects.
  auto lines = RunEditor({"--program-dir", qvtest::SourceDir(), "--new", "--turns", "1", "--state", "1"}, game, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Member(StateAt(lines, 1), "rows"), "10");
  for (const char* f : {"tiles.png", "jump.wav", "stomp.wav", "clear.wav", "miss.wav"})
    EXPECT_TRUE(qvtest::FileExists(dir + "/mine/" + f)) << f;
  EXPECT_EQ(qvtest::ReadFile(game).rfind("\"first\",", 0), 0u);
  // A second --new on the same name refuses and leaves the game alone.
  RunEditor({"--program-dir", qvtest::SourceDir(), "--new", "--turns", "1"}, game, &status);
  EXPECT_EQ(status, 1);
}

#ifndef _WIN32  // run from a shell with its own current folder and exit status
// Run from a folder of its own, as an author would: the template comes with the
// tool, whatever the current folder holds; a tool without its sample games
// says so and leaves no folder behind.
TEST(EditorReplay, NewGameWhereverTheAuthorIs) {
  const std::string work = qvtest::MakeTempDir(), bare = qvtest::MakeTempDir();
  std::filesystem::copy_file(QV_BINARY_DIR "/quorvelin-replay", bare + "/quorvelin-replay");
  struct Case {
    std::string tool;
    bool made;
  };
  for (const Case& c : {Case{QV_BINARY_DIR "/quorvelin-replay", true}, Case{bare + "/quorvelin-replay", false}}) {
    SCOPED_TRACE(c.tool);
    std::filesystem::remove_all(work + "/mine");
    std::string out;
    std::FILE* pipe = popen(("cd " + work + " && " + c.tool + " --edit --new --turns 1 -- mine/first.qvg 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[1024];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.made ? 0 : 1) << out;
    EXPECT_EQ(qvtest::FileExists(work + "/mine/first.qvg"), c.made);
    EXPECT_EQ(qvtest::FileExists(work + "/mine/tiles.png"), c.made);
    if (!c.made) {
      EXPECT_FALSE(std::filesystem::exists(work + "/mine")) << "an empty folder was left";
      EXPECT_NE(out.find("sample games"), std::string::npos) << "no reason given: " << out;
    }
  }
}
#endif

}  // namespace

// The tools' keys and buttons as a script names them: a typed code, the line
// tool dragged, the bucket, a row inserted at the cursor (the bucket's cell)
// and a negative code typed.
TEST(EditorReplay, ToolsAnswerTheScriptsKeysAndButtons) {
  const std::string game = MakeRoom();
  const std::string first = StateAt(RunEditor({"--turns", "1", "--state", "1"}, game), 1);
  auto at = [&](int r, int c) { return CellPoint(first, r, c); };
  auto lines = RunEditor({"--turns", "120", "--state-map", "--state", "119",
                          "--tap", "3@2", "--tap", "L@3", "--mouse", at(1, 1) + "@4", "--button", "left@4-6",
                          "--mouse", at(2, 4) + "@5",
                          "--tap", "6@60", "--tap", "K@61", "--mouse", at(3, 5) + "@62", "--click", "left@62",
                          "--tap", "Insert@64", "--tap", "1@110", "--tap", "Minus@111"},
                         game);
  const std::string s = StateAt(lines, 119);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(Member(s, "tileMap"),
            "[[2,2,2,2,2,2,2,2],[2,3,3,6,6,6,6,2],[2,6,6,3,3,6,6,2],[0,0,0,0,0,0,0,0],[2,6,6,6,6,6,6,2],"
            "[2,1,6,6,6,6,6,2],[2,2,2,2,2,2,2,2]]");
  EXPECT_EQ(Member(s, "tool"), "\"flood\"");
  EXPECT_EQ(Member(s, "undo"), "3");
  EXPECT_EQ(Member(s, "code"), "-1");
}

// Save As through the driver: Ctrl+Shift+S writes the game and its files into the given folder.
TEST(EditorReplay, SaveAsWritesTheGameAndItsFilesIntoAnotherFolder) {
  const std::string game = MakeRoom();
  const std::string other = qvtest::MakeTempDir() + "/copy.qvg";
  int status = -1;
  std::vector<std::string> lines =
      RunEditor({"--turns", "6", "--state", "5", "--save-as", other, "--hold", "Ctrl@2-2", "--hold", "Shift@2-2",
                 "--tap", "S@2"},
                game, &status);
  EXPECT_EQ(status, 0);
  const std::string state = StateAt(lines, 5);
  EXPECT_NE(Member(Member(state, "editor"), "file").find("copy.qvg"), std::string::npos) << state;
  EXPECT_EQ(qvtest::ReadFile(other), qvtest::ReadFile(game));
  EXPECT_EQ(qvtest::ReadFile((std::filesystem::path(other).parent_path() / "tiles.png").generic_string()),
            qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/tiles.png"));
  EXPECT_TRUE(qvtest::FileExists((std::filesystem::path(other).parent_path() / "miss.wav").generic_string()));
}

// Ctrl+O opens the game the dialog gives; one that cannot be read leaves the game before it open.
TEST(EditorReplay, CtrlOOpensAnotherGame) {
  const std::string first = MakeRoom(), second = MakeRoom();
  const std::string junk = qvtest::MakeTempDir() + "/junk.qvg";
  qvtest::WriteFile(junk, "no game");
  int status = -1;
  std::vector<std::string> lines = RunEditor({"--turns", "12", "--state", "5", "--state", "11", "--open", second,
                                              "--open", junk, "--hold", "Ctrl@2-2", "--tap", "O@2", "--hold",
                                              "Ctrl@7-7", "--tap", "O@7"},
                                             first, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Member(Member(StateAt(lines, 5), "editor"), "file"), "\"" + second + "\"");
  EXPECT_EQ(Member(Member(StateAt(lines, 11), "editor"), "file"), "\"" + second + "\"");
}

// The games edited lately are kept in the system folder; Ctrl+Shift+O lists them, the latest first, and opens the one chosen.
TEST(EditorReplay, CtrlShiftOOpensARecentGame) {
  const std::string program = qvtest::MakeTempDir();
  qvtest::WriteFile(program + "/system/placeholder", "");
  const std::string first = MakeRoom(), second = MakeRoom();
  int status = -1;
  RunEditor({"--program-dir", program, "--turns", "3"}, first, &status);
  EXPECT_FALSE(qvtest::FileExists(program + "/system/editor-recent.txt")) << "a script keeps no list unless asked";
  RunEditor({"--program-dir", program, "--keep-recent", "--turns", "3"}, first, &status);
  RunEditor({"--program-dir", program, "--keep-recent", "--turns", "3"}, second, &status);
  EXPECT_EQ(qvtest::ReadFile(program + "/system/editor-recent.txt"), second + "\n" + first + "\n");
  std::vector<std::string> lines = RunEditor({"--program-dir", program, "--keep-recent", "--turns", "8", "--state", "6", "--open", first,
                                              "--hold", "Ctrl@2-2", "--hold", "Shift@2-2", "--tap", "O@2"},
                                             second, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Member(Member(StateAt(lines, 6), "editor"), "file"), "\"" + first + "\"");
  EXPECT_EQ(qvtest::ReadFile(program + "/system/editor-recent.txt"), first + "\n" + second + "\n");
}
