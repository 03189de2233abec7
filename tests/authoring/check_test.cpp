// The game checker: the sample games are clean, and each trap and each load
// failure of a small game gives its exact line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_maker.h"
#include "authoring/check.h"
#include "data/data_helpers.h"
#include "data/game_file.h"
#include "platform/headless/headless_platform.h"
#include "support/test_game.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

// The cases name only the items they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The effect and the tune come from a sample game in the source tree, found through a path built
// into the test, so the result does not depend on the folder the tests are started from.
const std::string kSounds = std::string(QV_SOURCE_DIR) + "/games/meadow";

// A folder with a real effect and tune beside a 480x64 tileset.
std::string GameFolder() {
  // The folder is new on every call, so what one case writes cannot reach the next. The three file
  // names here are the defaults in Small: rename one on one side only and the clean cases gain
  // notes about missing files.
  std::string dir = qvtest::MakeTempDir();
  datatest::WriteTileset(dir + "/tiles.bmp");
  fs::copy_file(kSounds + "/jump.wav", dir + "/jump.wav");
  fs::copy_file(kSounds + "/tune.mid", dir + "/tune.mid");
  return dir;
}

// The text of a small game that gives no note when it lies in a GameFolder. A case changes single
// fields through designated initializers, which needs this to stay an aggregate and the fields to
// be named in the order they are declared. The numbers are strings, so that a case decides exactly
// what the file holds, as with "-1" for the walk period.
struct Small {
  std::string title = "T";
  std::string tileset = "tiles.bmp";
  std::string timeLimit = "100";
  std::string walkPeriod = "4";
  std::string jump = "jump.wav";
  std::string tune = "tune.mid";
  // Three rows of six cells, two characters a cell: a closed ring of walls (02), one player start
  // (01) and one goal (06). Each of these is needed, since an open border, a missing start, a
  // second start or a missing goal gives a warning of its own.
  std::vector<std::string> map = {"020202020202", "020100000602", "020202020202"};
  std::string extension;  // after the map, CR LF ends included
  std::string raw;        // the whole file instead, when set
  // Builds the file from the fields. The rows and columns in the header are counted from the map,
  // the columns from its first row alone, so a later row of another length contradicts the header,
  // which the case of the short and the long line relies on. The map must have at least one row
  // here. A longer or shorter item moves what follows it: "boing.wav" has one character more than
  // "jump.wav", which puts the tune at column 76 instead of 75.
  std::string Text() const {
    // Set, raw replaces everything, the extension too; the other fields of the case then have no
    // effect.
    if (!raw.empty()) return raw;
    // Columns on the header line: title 1, note 5, tileset 9, time limit 21, walk period 25, rows 27, ...
    std::string text = "\"" + title + "\",\"n\",\"" + tileset + "\"," + timeLimit + "," + walkPeriod + "," +
                       std::to_string(map.size()) + "," + std::to_string(map[0].size() / 2) + ",\"" + jump +
                       "\",\"jump.wav\",\"jump.wav\",\"jump.wav\",\"" + tune + "\"\r\n";
    for (const std::string& row : map) text += row + "\r\n";
    return text + extension;
  }
};

// Runs the checker on a platform of its own and gives its notes as printed lines, in the order the
// checker returns them. The lines begin with shownAs instead of the path, which keeps the
// temporary folder out of the expected prefix; a message may still name that folder further on.
std::vector<std::string> Check(const std::string& path, const std::string& shownAs = "g.qvg") {
  qv::HeadlessPlatform platform;
  std::vector<std::string> lines;
  for (const qv::CheckNote& note : qv::CheckGameFile(platform, path)) lines.push_back(qv::FormatCheckNote(shownAs, note));
  return lines;
}

// The comparison is with an empty list, so a note of whatever severity fails the test.
TEST(CheckGameFile, SampleGamesHaveNoErrorAndNoWarning) {
  for (const char* game : {"caverns/caverns.qvg", "meadow/meadow.qvg", "skyfort/skyfort.qvg"}) {
    SCOPED_TRACE(game);
    EXPECT_EQ(Check(std::string(QV_SOURCE_DIR) + "/games/" + game), std::vector<std::string>{});
  }
}

// One game and the complete list of lines it must give; an empty list says that the checker stays
// silent. The name only marks the case in a failure's output.
struct Case {
  const char* name;
  Small game;
  std::vector<std::string> lines;  // {dir} stands for the game's folder
};

TEST(CheckGameFile, EachTrapAndEachFailureWithItsLine) {
  const std::string ext = "16\r\n0,1\r\n";  // no custom values, menu style 1
  const std::string kHeaderList =
      "A game file begins with twelve header items: title, note, tileset, time limit, walk period, rows, columns, "
      "jump, stomp, clear and miss sounds, tune; the map lines follow.";
  std::vector<std::string> tall(1025, "020202");
  tall[1] = "020602";
  tall[1024] = "020102";
  std::string bouncers;
  for (int i = 0; i < 51; ++i) bouncers += "04";
  const Case cases[] = {
      {"clean", {}, {}},
      {"no player start, no goal", {.map = {"020202", "020002", "020202"}},
       {"g.qvg:2:1: warning: the map has no player start (01): the player starts where the previous game's did",
        "g.qvg:2:1: warning: the map has no goal (06): the stage cannot be cleared"}},
      {"two player starts", {.map = {"0202020202", "0201010602", "0202020202"}},
       {"g.qvg:3:3: warning: another player start: the last one in row order wins, at line 3 column 5"}},
      {"open border", {.map = {"0202020202", "0001000602", "0202020202"}},
       {"g.qvg:3:1: warning: 1 cells of the map's outermost rows and columns are not walls (02), the first here: "
        "frames fail when anything reaches the map's edge"}},
      {"walker reaches the column beside the wall",
       {.map = {"0202020202020202", "0205000000000602", "0201000000000002", "0202020202020202"}},
       {"g.qvg:3:3: warning: this walker can walk to the column beside the map's outer wall (column 3), where the "
        "edge margin and the wall turn it at once and it walks into the wall: stop it with a wall or a gap two "
        "columns from the edge"}},
      {"walker kept inside by walls and gaps",
       {.map = {"0202020202020202", "0201000205000602", "0202020202000202", "0202020202020202"}}, {}},
      {"walker with no floor", {.map = {"020202020202", "020100050602", "020202000202", "020202020202"}},
       {"g.qvg:3:7: warning: this walker has no floor under it: the cell below is empty or outside the map"}},
      {"bouncer in the wall", {.map = {"0202020202", "0401000602", "0202020202"}},
       {"g.qvg:3:1: warning: this bouncer starts in the map's outermost ring, inside the wall border: the edge "
        "margin turns it back and forth there",
        "g.qvg:3:1: warning: 1 cells of the map's outermost rows and columns are not walls (02), the first here: "
        "frames fail when anything reaches the map's edge"}},
      {"walk period and time limit", {.timeLimit = "0", .walkPeriod = "-1"},
       {"g.qvg:1:21: warning: the time limit is 0: a stage needs at least 1 frame, or time is up at once",
        "g.qvg:1:23: warning: the walk period is -1: it must be at least 1 frame per step, or every walking frame "
        "fails"}},
      {"decoration tiles past the sheet", {.map = {"0202020202", "0201990602", "0202020202"}},
       {"g.qvg:1:9: warning: the tileset \"tiles.bmp\" is 480x64 px, too small: the map uses sheet tile 104 "
        "(code 99, first at line 3 column 5), so it must be at least 3360x64 px (32-px tiles, masks in the second "
        "row)"}},
      {"decoration outside any sheet", {.map = {"020202020202", "0201-906-902", "020202020202"}},
       {"g.qvg:3:5: warning: decoration -9 shows sheet tile -4, which lies outside any tileset: the cell shows "
        "black (2 cells)"}},
      {"missing effect and unplayable tune", {.jump = "boing.wav", .tune = "tiles.bmp"},
       {"g.qvg:1:31: warning: the jump sound \"boing.wav\" was not found: {dir}/boing.wav",
        "g.qvg:1:76: warning: the tune \"tiles.bmp\" is not a standard MIDI file that plays: {dir}/tiles.bmp"}},
      {"unplayable effect", {.jump = "tune.mid"},
       {"g.qvg:1:31: warning: the jump sound \"tune.mid\" is not a WAV file that plays: {dir}/tune.mid"}},
      {"backdrops outside the sheet", {.extension = ext},
       {"g.qvg:6:3: warning: menu style 1 shows the title and options backdrops from the tileset at (0, 64) and "
        "(224, 64), 224x224 px each, but the tileset is 480x64 px: it must be at least 448x288 px"}},
      {"title without a save file", {.title = "a/b"},
       {"g.qvg:1:1: warning: the title \"a/b\" cannot name a save file (a '/', '\\', a control character, or \".\" "
        "or \"..\"): quick saves of this game fail"}},
      // Load failures: the message's first line, then the plain words.
      {"not a game file", {.raw = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\n"},
       {"g.qvg:6:1: error: 9 ： Subscript out of range (g.qvg, line 6): This is not a game file: header item 6 (the "
        "number of rows) is \"f\" where a number belongs. " + kHeaderList}},
      {"header item missing", {.raw = "\"T\",\"n\",\"tiles.bmp\",100\r\n"},
       {"g.qvg:1:1: error: 62 ： Input past end of file (g.qvg, line 2): The file ends before header item 5 (the walk "
        "period): add the missing items to the header. " + kHeaderList}},
      {"1024 columns", {.map = {std::string(2048, '2')}},
       {"g.qvg:1:29: error: 6 ： Overflow (g.qvg, line 1): A map has at most 1023 columns: header item 7 gives 1024. "
        "Make the map narrower."}},
      {"player start in row 1025", {.map = tall},
       {"g.qvg:1026:3: error: 6 ： Overflow (g.qvg, line 1026): Player, bouncer and walker start cells (01, 04, "
        "05) must lie in the first 1024 map rows: this one is in row 1025."}},
      {"51st bouncer", {.map = {"02" + bouncers}},
       {"g.qvg:2:103: error: 9 ： Subscript out of range (g.qvg, line 2): A map holds at most 50 bouncers (04): this "
        "is the 51st."}},
      {"map ends early", {.raw = Small{}.Text().substr(0, Small{}.Text().size() - 14)},
       {"g.qvg:3:1: error: 62 ： Input past end of file (g.qvg, line 4): The header gives 3 map rows, but only 2 lines "
        "follow it: add the missing map lines or lower the number of rows (header item 6)."}},
      {"no tileset", {.tileset = "none.bmp"},
       {"g.qvg:1:9: error: 53 ： File not found (none.bmp): The tileset was not found: {dir}/none.bmp."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = GameFolder();
    qvtest::WriteFile(dir + "/g.qvg", c.game.Text());
    // A copy, because the cases are const and the folder's name is known only now.
    std::vector<std::string> expected = c.lines;
    // Only the first {dir} in a line is replaced, so an expected line can name the folder once.
    for (std::string& line : expected)
      if (size_t at = line.find("{dir}"); at != std::string::npos) line.replace(at, 5, dir);
    // The whole lists are compared: a missing note, an extra one or another order fails the case.
    EXPECT_EQ(Check(dir + "/g.qvg"), expected);
  }
}

// What an author's typing gets wrong, which the player reads without a failure
// or with one far from the cause: each pointed at where the fix goes.
TEST(CheckGameFile, TyposAndMisreadFilesAtTheirPlace) {
  // The four sounds take 43 characters. After the 30 before them they fill columns 31 to 73, so a
  // missing tune is reported at column 74, while a tune that is there fills 75 to 84 and an item
  // after it begins at 86.
  const std::string sounds = "\"jump.wav\",\"jump.wav\",\"jump.wav\",\"jump.wav\"";
  // Three rows for the cases that write their header by hand, because Text() always puts twelve
  // items on one line. The map agrees with a header of 3 rows and 6 columns.
  const std::string map = "020202020202\r\n020100000602\r\n020202020202\r\n";
  // A map 1030 rows deep, the player and the goal near a bouncer in row 1024 over an open shaft.
  std::vector<std::string> deep(1030, "020202");
  // Goal and player stand in map rows 1019 and 1020, within the 1024 rows where a start may lie.
  // Without them the case would also give the warnings about a missing start and goal.
  deep[1018] = "020602";
  deep[1019] = "020102";
  // Opens map rows 1022 to 1029. The last row, 1030, stays a wall and closes the border at the
  // bottom.
  for (int r = 1021; r < 1029; ++r) deep[r] = "020002";
  // Must come after the loop, which would otherwise clear this cell again. Index 1023 is map row
  // 1024, the last one a bouncer may start in, so the game loads and only the way down is
  // reported.
  deep[1023] = "020402";
  std::vector<std::string> walled = deep;
  // The one difference from the deep map: row 1025, right below the bouncer, is solid. The
  // expected list is then empty, which shows that the warning depends on the open way and not on
  // the height of the map.
  walled[1024] = "020202";
  const Case cases[] = {
      {"letters in cells", {.map = {"020202020202", "0201a1000602", "02020202020x"}},
       {"g.qvg:3:5: warning: the cell \"a1\" holds a character that is no part of a number, so it reads as 0 (empty): "
        "a cell is two characters of digits, blanks and a minus sign, as \"02\" or \" 2\"",
        "g.qvg:4:11: warning: 1 cells of the map's outermost rows and columns are not walls (02), the first here: "
        "frames fail when anything reaches the map's edge",
        "g.qvg:4:12: warning: the cell \"0x\" holds a character that is no part of a number, so it reads as 0 (empty): "
        "a cell is two characters of digits, blanks and a minus sign, as \"02\" or \" 2\""}},
      {"tune missing from the header", {.raw = "\"T\",\"n\",\"tiles.bmp\",100,4,3,6," + sounds + "\r\n" + map},
       {"g.qvg:1:74: error: the header holds 11 items where a game file has 12, so line 2, a map line, was read as "
        "header item 12 (the tune) and the map starts a line late: header item 12 (the tune) is missing here; add it "
        "(\"null.mid\" for no tune)"}},
      {"a sound missing from a header on three lines",
       {.raw = "\"T\",\"n\",\"tiles.bmp\"\r\n100,4,3,6\r\n\"jump.wav\",\"jump.wav\",\"jump.wav\",\"tune.mid\"\r\n" + map},
       {"g.qvg:3:1: error: the header holds 11 items where a game file has 12, so line 4, a map line, was read as "
        "header item 12 (the tune) and the map starts a line late: one header item is missing; add it (the jump "
        "sound, the stomp sound, the clear sound or the miss sound, by where the others stand)"}},
      {"a number missing from the header",
       {.raw = "\"T\",\"n\",\"tiles.bmp\",100,3,6," + sounds + ",\"tune.mid\"\r\n" + map},
       {"g.qvg:1:21: error: the header holds 11 items where a game file has 12, so line 2, a map line, was read as "
        "header item 12 (the tune) and the map starts a line late: one header item is missing; add it (the time "
        "limit, the walk period, the number of rows or the number of columns, by where the others stand)"}},
      {"a note of digits on a line of its own is no map line",
       {.raw = "\"T\"\r\n2024\r\n\"tiles.bmp\",100,4,3,6," + sounds + ",\"tune.mid\"\r\n" + map}, {}},
      {"too many header items",
       {.raw = "\"T\",\"n\",\"tiles.bmp\",100,4,3,6," + sounds + ",\"tune.mid\",\"x\"\r\n" + map},
       {"g.qvg:1:86: error: the header holds 13 items where a game file has 12: what follows header item 12 (the "
        "tune) on its line is read as the first map line, and the map ends a line early; remove it"}},
      {"doubled line ends", {.raw = "\"T\",\"n\",\"tiles.bmp\",100,4,3,6," + sounds +
                                    ",\"tune.mid\"\r\r\n020202020202\r\r\n020100000602\r\r\n020202020202\r\r\n"},
       {"g.qvg:1:85: error: this line ends with CR CR LF, a doubled line end (4 lines do): each such line reads as "
        "two, the second one empty, so the header and the map do not read as written; save the file again with CR LF "
        "or LF line ends"}},
      {"a short line and a long one", {.map = {"020202020202", "0201000006", "02020202020202", "020202020202  "}},
       {"g.qvg:3:11: warning: this map line holds 10 characters where the header's 6 columns take 12: the cells from "
        "column 11 on are missing and read as empty (00); write all 6 cells",
        "g.qvg:3:11: warning: 1 cells of the map's outermost rows and columns are not walls (02), the first here: "
        "frames fail when anything reaches the map's edge",
        "g.qvg:4:13: warning: this map line holds 14 characters where the header's 6 columns take 12: the characters "
        "from column 13 on are no cells and are ignored"}},
      {"more columns in the header than the lines hold",
       {.raw = "\"T\",\"n\",\"tiles.bmp\",100,4,3,7," + sounds + ",\"tune.mid\"\r\n" + map},
       {"g.qvg:1:29: warning: the header gives 7 columns (header item 7), but every map line holds 12 characters, 6 "
        "cells: make it 6"}},
      {"a bouncer that can fly below the last start row", {.map = deep},
       {"g.qvg:1025:3: warning: this bouncer can fly down into map row 1025 (line 1026 column 3), below the first "
        "1024 rows a position can reach: once it gets there every frame fails with 6 (Overflow) and the stage stands "
        "still; wall off map row 1025 and below from it"}},
      {"a bouncer walled in above it", {.map = walled}, {}},
  };
  // The same steps as for the traps above, but no expected line here names the folder, so the
  // lists are compared as they stand.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = GameFolder();
    qvtest::WriteFile(dir + "/g.qvg", c.game.Text());
    EXPECT_EQ(Check(dir + "/g.qvg"), c.lines);
  }
}

// The folder exists and only the file is absent, which gives failure 53. A missing folder gives
// 76, as the last test shows.
TEST(CheckGameFile, MissingGameFileNamesThePathTried) {
  std::string dir = qvtest::MakeTempDir();
  EXPECT_EQ(Check(dir + "/none.qvg"), std::vector<std::string>{"g.qvg:1:1: error: 53 ： File not found (none.qvg): "
                                                               "The game file was not found: " + dir + "/none.qvg."});
}

// An archive named alone is checked by its first game, and the notes name that member.
TEST(CheckGameFile, AnArchiveIsReportedByTheGameFileInsideIt) {
  // The missing tileset makes the game fail to load, so that there is a note whose prefix can be
  // looked at.
  Small game;
  game.tileset = "none.bmp";
  std::string archive = qvtest::MakeTempDir() + "/pack.zip";
  // Both members hold the same text, so only the reported path tells which game was checked. Their
  // names are written with backslashes and are expected back with forward slashes.
  qvtest::WriteFile(archive, archivetest::ZipBytes({{"stage1\\s.qvg", game.Text()}, {"stage2\\s.qvg", game.Text()}}));
  qv::HeadlessPlatform platform;
  std::string shown;
  std::vector<qv::CheckNote> notes = qv::CheckGameFile(platform, archive, &shown);
  // The archive holds no sounds either, yet the load failure is the only note expected. The
  // assertion also guards the access to notes[0] below.
  ASSERT_EQ(notes.size(), 1u);
  // A search backwards from position 0 can match only at the start, so this tests the prefix:
  // archive, member, position and failure number. The words after them are left open.
  EXPECT_EQ(qv::FormatCheckNote(shown, notes[0]).rfind(archive + "/stage1/s.qvg:1:9: error: 53 ", 0), 0u)
      << qv::FormatCheckNote(shown, notes[0]);
  // With the member named in the path, the second game is checked instead of the first. The notes
  // are not needed, only the name written to shown.
  qv::CheckGameFile(platform, archive + "/stage2/s.qvg", &shown);
  EXPECT_EQ(shown, archive + "/stage2/s.qvg");
}

TEST(LoadGameFile, StartGameOfTheConfigurationIsRelativeToTheSystemFolder) {
  qvtest::TestGame t;
  // The games folder under system/ does not exist, hence "Path not found" and not "File not
  // found". The origin passed here accounts for the closing sentence of the message, which tells
  // what the configured path is relative to.
  qv::LoadGameFile(*t.game, t.programDir() + "/system/games/none.qvg", qv::LoadOrigin::Configuration);
  auto boxes = t.platform->EventsOf(qv::EventKind::MsgBox);
  // Exactly one box: the failure is shown once, and boxes[0] exists for the comparison of its full
  // text.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text"), "76 ： Path not found (none.qvg)\nThe folder of the game file does not exist: " +
                                       t.programDir() + "/system/games/none.qvg. The configuration's start game is "
                                       "taken relative to the program's system/ folder.");
}

}  // namespace
