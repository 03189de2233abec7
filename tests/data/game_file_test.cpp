/*
 * Loads game files from temporary folders, in-memory files and scripted dialogs, then checks what
 * each load leaves in the globals, the pictures, the event log and the window caption. A case
 * usually joins a Header with map lines, has MakeGame store the text beside a tileset, passes the
 * path to LoadGameFile and reads any message boxes through Messages. The rule behind the failure
 * cases is all or nothing: a load that fails leaves the earlier game as it was and shows one box,
 * or none for the cancel number. Several cases load twice on one game, and there the order
 * matters, because the second load shows what is replaced, reset or kept. The last case checks
 * alone how a path in a game file is matched to a stored file name.
 */
#include "data/game_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <new>

#include "data/data_helpers.h"
#include "core/file_names.h"
#include "audio/midi_bytes.h"
#include "gfx/drawing.h"
#include "platform/memory/memory_files.h"
#include "platform/disk_files.h"

namespace fs = std::filesystem;
using datatest::Header;
using datatest::Lines;
using datatest::MakeGame;
using qv::RGB;

namespace {

// Each message box as caption, icon and text.
std::vector<std::string> Messages(qvtest::TestGame& t) {
  // The boxes keep the order of the event log, so comparing the whole vector also catches a box
  // too many.
  std::vector<std::string> out;
  for (const auto& e : t.platform->EventsOf(qv::EventKind::MsgBox))
    out.push_back(e.Text("caption") + " | " + e.Text("icon") + " | " + e.Text("text"));
  return out;
}

// The loader's failure message, as Messages lists it.
std::string LoaderMessage(const std::string& text) { return "エラー | warning | " + text; }

// The castle fixture in a fresh folder, with its files under other letter case.
std::string CastleDir() {
  // The fixture names its files as "Art\Tiles.BMP" and "Music\Theme.MID", so a load from this
  // folder works only if both the backslashes and the letter case are resolved. The tune's bytes
  // are no MIDI data, which the load has to put up with.
  std::string dir = qvtest::MakeTempDir();
  fs::copy_file(qvtest::FixturesDir() + "/data/castle.qvg", dir + "/castle.qvg");
  datatest::WriteTileset(dir + "/art/tiles.bmp");
  qvtest::WriteFile(dir + "/music/theme.mid", "not really a tune");
  return dir;
}

// The canvas keeps its cells row by row in one vector: row 3, column 3 of a map 6 wide is entry 3
// * 6 + 3 = 21. Row and column count from 0 and are not checked here.
int Tile(qvtest::TestGame& t, int row, int col) {
  const qv::MapCanvas& c = t.game->picture2;
  return c.tiles[static_cast<size_t>(row) * c.cols + col];
}

TEST(LoadGameFile, CastleFixtureFillsEveryPart) {
  qvtest::TestGame t;
  qv::SetDefaultPalette(t.g());
  // A value other than 0, so that the reset of the cursor by a successful load can be seen.
  t.g().menuCursor = 3;
  std::string dir = CastleDir();
  qv::LoadGameFile(*t.game, dir + "/castle.qvg");
  const qv::GameGlobals& g = t.g();

  EXPECT_TRUE(Messages(t).empty());
  EXPECT_EQ(g.gameLoaded, 1);
  EXPECT_EQ(g.menuCursor, 0);
  EXPECT_EQ(g.gameTitle, "Castle");
  EXPECT_EQ(g.gameFolder, dir + "/");
  EXPECT_EQ(g.timeLimit, 1200);
  EXPECT_EQ(g.walkPeriod, 3);
  // Both bounds are last indexes, not counts: five rows give 4 and six columns give 5.
  EXPECT_EQ(g.mapLastRow, qv::Variant::OfInteger(4));
  EXPECT_EQ(g.mapLastCol, 5);
  EXPECT_EQ(g.jumpSound, "jump.wav");
  EXPECT_EQ(g.missSound, "miss.wav");

  // Map codes as read, start cells included.
  const int codes[5][6] = {{2, 2, 2, 2, 2, 2}, {2, 0, 1, 0, 4, 2}, {2, 5, 0, 6, 3, 2}, {2, -1, 0, 99, 0, 2}, {2, 2, 2, 2, 2, 2}};
  // What is drawn differs from the code that is kept. Codes 2, 3 and 6 show tiles 12, 13 and 14;
  // the start codes 1, 4 and 5 show tile 11 like an empty cell; -1 and 99 are shifted by 5 to 4
  // and 104.
  const int tiles[5][6] = {{12, 12, 12, 12, 12, 12}, {12, 11, 11, 11, 11, 12}, {12, 11, 11, 14, 13, 12},
                           {12, 4, 11, 104, 11, 12}, {12, 12, 12, 12, 12, 12}};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(g.tileMap(r, c), codes[r][c]) << r << "," << c;
      EXPECT_EQ(Tile(t, r, c), tiles[r][c]) << r << "," << c;
    }
  // Each cell is 32 pixels wide and high and the outer size adds 4, which makes 196 by 164 here.
  EXPECT_EQ(t.game->picture2.outerWidth, 6 * 32 + 4);
  EXPECT_EQ(t.game->picture2.outerHeight, 5 * 32 + 4);

  // Starts and enemies.
  EXPECT_EQ(g.startX, 64);
  // Start positions are in pixels, cell index times 32. The 01 in row 1, column 2 gives x 64 and y
  // 32, the 04 in row 1, column 4 gives 128 and 32, and the 05 in row 2, column 1 gives 32 and 64.
  EXPECT_EQ(g.startY, 32);
  // The last used index, so a single bouncer gives 0; a map without one gives -1.
  EXPECT_EQ(g.bouncerLast, 0);
  EXPECT_EQ(g.bouncerStartX[0], 128);
  EXPECT_EQ(g.bouncerStartY[0], 32);
  EXPECT_EQ(g.walkerLast, 0);
  EXPECT_EQ(g.walkerState[0], 1);
  EXPECT_EQ(g.walkerStartX[0], 32.0f);
  EXPECT_EQ(g.walkerStartY[0], 64.0f);

  // Extension: palette, physics, menu sounds, skin.
  EXPECT_EQ(g.palette[0], RGB(250, 240, 230));
  EXPECT_EQ(g.palette[6], RGB(60, 70, 80));
  // The picture's fill is taken from palette entry 6, so a load has to set the palette first and
  // the fill after it.
  EXPECT_EQ(t.game->picture1.fillColour, RGB(60, 70, 80));
  EXPECT_EQ(g.maxRunSpeed, 5);
  EXPECT_EQ(g.maxFallSpeed, 11);
  EXPECT_EQ(g.jumpSpeed, 16);
  EXPECT_EQ(g.stompBounce, 8);
  EXPECT_EQ(g.cursorSound, "cursor.wav");
  EXPECT_EQ(g.decideSound, "decide.wav");
  EXPECT_EQ(g.menuStyle, 2);
  EXPECT_EQ(g.skinRects[16].srcX, 160);
  EXPECT_EQ(g.skinRects[16].height, 32);

  // Sheet (named "Art\Tiles.BMP", stored as art/tiles.bmp) and strip.
  EXPECT_EQ(t.game->picture3.width, 480);
  EXPECT_EQ(t.game->picture4.width, 64);
  EXPECT_EQ(t.game->picture4.height, 32);
  // x 40 lies in the strip's right tile, pixels 32 to 63, which the load fills from tile 11 of the
  // sheet, the one drawn for empty cells. TileColour(11) is RGB(187, 64, 151).
  EXPECT_EQ(t.game->picture4.At(40, 10), datatest::TileColour(11));

  // Tune, resolved the same way, and the caption.
  auto music = t.platform->EventsOf(qv::EventKind::Music);
  // Only an open is logged: on the first load there is no earlier tune to close.
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].Text("op"), "open");
#ifdef _WIN32
  // The file system finds it in any letter case, as the game file names it.
  EXPECT_EQ(music[0].Text("path"), dir + "/Music\\Theme.MID");
#else
  EXPECT_EQ(music[0].Text("path"), dir + "/music/theme.mid");
#endif
  // This flag is -1 when set, while gameLoaded is 1, so the two can't be compared with each other.
  EXPECT_EQ(g.bgmLoaded, -1);
  EXPECT_EQ(t.platform->caption(), "Castle");
}

TEST(LoadGameFile, StripKeepsTheBuiltinTile) {
  qvtest::TestGame t;
  // The left 32 by 32 pixels of the strip hold this tile and the load writes only the right half.
  // The tile must be drawn before the copy below is taken, or the comparison would not cover it.
  qv::DrawBuiltinBackgroundTile(t.game->picture4);
  qv::Surface before = t.game->picture4;
  qv::LoadGameFile(*t.game, CastleDir() + "/castle.qvg");
  // ASSERT leaves the test at the first pixel that differs, instead of reporting up to 1024 of
  // them.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(t.game->picture4.At(x, y), before.At(x, y));
}

TEST(LoadGameFile, CellsByFixedPositions) {
  qvtest::TestGame t;
  // "07", " 7", "7 ", "-1", "99", "ab", then a line too short for its last two cells.
  std::string path = MakeGame(Header{.rows = "2", .cols = "8"}.Text() + Lines({"07 77 -199ab1.", "  5"}));
  qv::LoadGameFile(*t.game, path);
  ASSERT_TRUE(Messages(t).empty());
  // Each cell takes two characters whatever they are. The 14 characters of the first line fill
  // seven cells, the last of them "1.", which reads as 1, and the eighth cell lies past the end
  // and reads as 0. In the second line a lone "5" is half a cell and still reads as 5.
  const int row0[8] = {7, 7, 7, -1, 99, 0, 1, 0};
  const int row1[8] = {0, 5, 0, 0, 0, 0, 0, 0};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(t.g().tileMap(0, c), row0[c]) << c;
    EXPECT_EQ(t.g().tileMap(1, c), row1[c]) << c;
  }
  EXPECT_EQ(Tile(t, 0, 0), 12);   // 7 + 5
  EXPECT_EQ(Tile(t, 0, 3), 4);    // -1 + 5
  EXPECT_EQ(Tile(t, 0, 4), 104);  // 99 + 5
  EXPECT_EQ(Tile(t, 0, 5), 11);   // letters: empty
}

TEST(LoadGameFile, NonAsciiCharactersCountAsOnePosition) {
  qvtest::TestGame t;
  // The first character takes three bytes in UTF-8 but one position, so the cells are "あ3", "02"
  // and "06". Counted in bytes, "02" would slip from column 1 to column 2.
  std::string path = MakeGame(Header{.title = "城", .rows = "1", .cols = "3"}.Text() + Lines({"あ30206"}));
  qv::LoadGameFile(*t.game, path);
  ASSERT_TRUE(Messages(t).empty());
  EXPECT_EQ(t.g().gameTitle, "城");
  EXPECT_EQ(t.g().tileMap(0, 0), 0);  // "あ3"
  EXPECT_EQ(t.g().tileMap(0, 1), 2);  // "02"
  EXPECT_EQ(t.g().tileMap(0, 2), 6);  // "06"
}

// The tail follows the only map line directly, so its first line decides whether there is an
// extension block. Where defaults is false, the colours, physics and menu sounds must still be
// those of the game loaded before.
struct ExtensionCase {
  const char* name;
  std::string tail;
  bool defaults;   // the no-extension values
  int menuStyle;
};

TEST(LoadGameFile, ExtensionBlockVariants) {
  const std::string palette = "1,1,1\r\n2,2,2\r\n3,3,3\r\n4,4,4\r\n5,5,5\r\n6,6,6\r\n7,7,7\r\n";
  // The marker counts only as a bare 16 on the line right after the map: a leading blank or an
  // empty line before it means no block at all. The word "skin" in lower case is not accepted as a
  // skin, so the style falls back from 2 to 0.
  const ExtensionCase cases[] = {
      {"no block", "", true, 0},
      {"another number", "17\r\n0,1\r\n", true, 0},
      {"marker with a blank", " 16\r\n0,1\r\n", true, 0},
      {"an empty line", "\r\n16\r\n0,1\r\n", true, 0},
      {"custom flag 0, style 1", "16\r\n0,1\r\n", false, 1},
      {"style 2 with skin in lower case", "16\r\n0,2\r\n\"skin\"\r\n1,2,3,4,5,6\r\n", false, 0},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh game for each case, so that the castle alone is the source of any value left over.
    qvtest::TestGame t;
    // A first game brings its own palette, physics, menu sounds and skin.
    qv::LoadGameFile(*t.game, CastleDir() + "/castle.qvg");
    std::string path = MakeGame(Header{.rows = "1", .cols = "1"}.Text() + Lines({"00"}) + c.tail);
    qv::LoadGameFile(*t.game, path);
    ASSERT_TRUE(Messages(t).empty());
    const qv::GameGlobals& g = t.g();
    EXPECT_EQ(g.menuStyle, c.menuStyle);
    EXPECT_EQ(g.skinRects[16].srcX, 160);  // only a "Skin" block writes the rectangles
    // The two branches tell a reset from a keep. Without a block the load writes the fixed
    // defaults over the castle's values; a block whose custom flag is 0 leaves them alone, so the
    // result depends on which game was loaded before.
    if (c.defaults) {
      EXPECT_EQ(g.palette[0], RGB(255, 255, 255));
      EXPECT_EQ(g.palette[6], RGB(100, 100, 100));
      EXPECT_EQ(g.maxRunSpeed, 4);
      EXPECT_EQ(g.maxFallSpeed, 10);
      EXPECT_EQ(g.jumpSpeed, 15);
      EXPECT_EQ(g.stompBounce, 10);
      EXPECT_EQ(g.cursorSound, "");
      EXPECT_EQ(g.decideSound, "");
    } else {
      EXPECT_EQ(g.palette[0], RGB(250, 240, 230));  // kept from the castle
      EXPECT_EQ(g.maxRunSpeed, 5);
      EXPECT_EQ(g.stompBounce, 8);
      EXPECT_EQ(g.cursorSound, "cursor.wav");
    }
  }
  // Custom flag 1 without a skin: colours, physics and menu sounds of its own.
  qvtest::TestGame t;
  // With custom flag 1 the block brings seven colours, then four physics numbers, then two sounds.
  // The fourth colour line ends up in palette entry 3, and the third physics number, 17, is the
  // jump speed. Reading stops after the sounds, so later text does no harm.
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "1", .cols = "1"}.Text() + Lines({"00"}) + "16\r\n1,0\r\n" +
                                     palette + "6,12,17,9\r\n\"c.wav\",\"d.wav\"\r\ntrailing words are ignored\r\n"));
  ASSERT_TRUE(Messages(t).empty());
  EXPECT_EQ(t.g().palette[3], RGB(4, 4, 4));
  EXPECT_EQ(t.g().jumpSpeed, 17);
  EXPECT_EQ(t.g().decideSound, "d.wav");
  EXPECT_EQ(t.game->picture1.fillColour, RGB(7, 7, 7));
}

TEST(LoadGameFile, StartsAndEnemyCounts) {
  qvtest::TestGame t;
  // Two player starts: the later one in row-by-row order wins.
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "2", .cols = "3"}.Text() + Lines({"000001", "010000"})));
  // The 01 in row 0, column 2 alone would give x 64 and y 0; the one in row 1, column 0 replaces
  // it with 0 and 32.
  EXPECT_EQ(t.g().startX, 0);
  EXPECT_EQ(t.g().startY, 32);

  // 50 bouncers and 100 walkers are the most a map holds.
  std::string bouncers, walkers;
  // The 50 bouncers cover only half of the 100 columns, and the cells past the end of the line
  // read as 0. Both counts sit exactly on their limits; the 51st and 101st are among the failure
  // cases below.
  for (int i = 0; i < 50; ++i) bouncers += "04";
  for (int i = 0; i < 100; ++i) walkers += "05";
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "2", .cols = "100"}.Text() + Lines({bouncers, walkers})));
  ASSERT_TRUE(Messages(t).empty());
  EXPECT_EQ(t.g().bouncerLast, 49);
  EXPECT_EQ(t.g().walkerLast, 99);
  EXPECT_EQ(t.g().bouncerStartX[49], 49 * 32);
  EXPECT_EQ(t.g().walkerStartY[99], 32.0f);
  // A map without a start cell keeps the earlier start.
  EXPECT_EQ(t.g().startY, 32);

  // A smaller map afterwards: counts restart, old entries above them stay unread.
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "1", .cols = "2"}.Text() + Lines({"0400"})));
  EXPECT_EQ(t.g().bouncerLast, 0);
  EXPECT_EQ(t.g().walkerLast, -1);
  // Entry 0 belonged to a walker of the map before. This map has none, so its state must be back
  // at 0.
  EXPECT_EQ(t.g().walkerState[0], 0);
  EXPECT_EQ(t.g().bouncerAlive[1], 0);
  EXPECT_EQ(t.g().tileMap.rows(), 1);
}

// The message and the advice, joined by a line break, make up the whole text of the box.
struct FailureCase {
  const char* name;
  std::string text;        // the game file, t.qvg; empty: none is written
  std::string pathSuffix;  // appended to the folder, or a whole path when it starts with '"'
  // The failure number and its name, then in brackets the file concerned and, for a fault in the
  // game file's text, the line counted from 1.
  std::string message;
  std::string advice;  // the plain words on the second line; {dir} stands for the test's folder
};

// Used both for one long map line, as in 51 times "04", and for many empty ones: each repeated
// line break is a map row whose cells all read as 0. A count of 0 gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(LoadGameFile, EveryFailureWithItsMessage) {
  std::vector<std::string> tallMap(1025, "00");
  tallMap[1024] = "01";
  std::vector<std::string> tallBouncer(1025, "00");
  tallBouncer[1024] = "04";
  std::vector<std::string> tallWalker(1025, "00");
  tallWalker[1024] = "05";
  // A good map line, so that the cases using it fail on their header, tileset or extension and not
  // on the map.
  const std::string ok = Lines({"00"});
  const FailureCase cases[] = {
      {"no separator", "", "\"\"\"", "5 ： Invalid procedure call or argument (\"\")",
       "Give the game file's path with the folder it lies in."},
      {"item out of range", Header{.timeLimit = "40000"}.Text() + Lines({"", "", ""}), "/t.qvg",
       "6 ： Overflow (t.qvg, line 1)",
       "Header item 4 (the time limit) is \"40000\": it must be a whole number from -32768 to 32767."},
      {"1024 columns", Header{.rows = "1", .cols = "1024"}.Text() + ok, "/t.qvg", "6 ： Overflow (t.qvg, line 1)",
       "A map has at most 1023 columns: header item 7 gives 1024. Make the map narrower."},
      {"player start in row 1024", Header{.rows = "1025", .cols = "1"}.Text() + Lines(tallMap), "/t.qvg",
       "6 ： Overflow (t.qvg, line 1026)",
       "Player, bouncer and walker start cells (01, 04, 05) must lie in the first 1024 map rows: this one is in row 1025."},
      {"bouncer start in row 1024", Header{.rows = "1025", .cols = "1"}.Text() + Lines(tallBouncer), "/t.qvg",
       "6 ： Overflow (t.qvg, line 1026)",
       "Player, bouncer and walker start cells (01, 04, 05) must lie in the first 1024 map rows: this one is in row 1025."},
      {"walker start in row 1024", Header{.rows = "1025", .cols = "1"}.Text() + Lines(tallWalker), "/t.qvg",
       "6 ： Overflow (t.qvg, line 1026)",
       "Player, bouncer and walker start cells (01, 04, 05) must lie in the first 1024 map rows: this one is in row 1025."},
      {"no rows", Header{.rows = "0", .cols = "1"}.Text() + ok, "/t.qvg", "9 ： Subscript out of range (t.qvg, line 1)",
       "A map needs at least 1 row: header item 6 (the number of rows) gives 0."},
      {"no columns", Header{.rows = "1", .cols = "0"}.Text() + ok, "/t.qvg", "9 ： Subscript out of range (t.qvg, line 1)",
       "A map needs at least 1 column: header item 7 (the number of columns) gives 0."},
      {"51st bouncer", Header{.rows = "2", .cols = "51"}.Text() + Lines({"", Repeat("04", 51)}), "/t.qvg",
       "9 ： Subscript out of range (t.qvg, line 3)",
       "A map holds at most 50 bouncers (04): this is the 51st."},
      {"101st walker", Header{.rows = "1", .cols = "101"}.Text() + Lines({Repeat("05", 101)}), "/t.qvg",
       "9 ： Subscript out of range (t.qvg, line 2)",
       "A map holds at most 100 walkers (05): this is the 101st."},
      {"no game file", "", "/missing.qvg", "53 ： File not found (missing.qvg)",
       "The game file was not found: {dir}/missing.qvg."},
      {"no folder", "", "/nowhere/t.qvg", "76 ： Path not found (t.qvg)",
       "The folder of the game file does not exist: {dir}/nowhere/t.qvg."},
      {"no tileset", Header{.tileset = "none.bmp", .rows = "1", .cols = "1"}.Text() + ok, "/t.qvg",
       "53 ： File not found (none.bmp)",
       "The tileset was not found: {dir}/none.bmp."},
      {"tileset not a picture", Header{.tileset = "t.qvg", .rows = "1", .cols = "1"}.Text() + ok, "/t.qvg",
       "481 ： Invalid picture (t.qvg)",
       "The tileset is not a picture the player can load (BMP, PNG, GIF or JPEG, at most 8192 pixels a side): {dir}/t.qvg."},
      {"header ends early", "\"T\",\"note\",\"tiles.bmp\",100\r\n", "/t.qvg", "62 ： Input past end of file (t.qvg, line 2)",
       "The file ends before header item 5 (the walk period): add the missing items to the header. A game file begins with twelve header items: title, note, tileset, time limit, walk period, rows, columns, jump, stomp, clear and miss sounds, tune; the map lines follow."},
      {"map ends early", Header{.rows = "3", .cols = "1"}.Text() + Lines({"00", "00"}), "/t.qvg",
       "62 ： Input past end of file (t.qvg, line 4)",
       "The header gives 3 map rows, but only 2 lines follow it: add the missing map lines or lower the number of rows (header item 6)."},
      {"two billion rows", Header{.rows = "2000000000", .cols = "1"}.Text() + Lines({"00", "00"}), "/t.qvg",
       "62 ： Input past end of file (t.qvg, line 4)",
       "The header gives 2000000000 map rows, but only 2 lines follow it: add the missing map lines or lower the number of rows (header item 6)."},
      {"extension ends early", Header{.rows = "1", .cols = "1"}.Text() + ok + "16\r\n1,0\r\n255,255,255\r\n", "/t.qvg",
       "62 ： Input past end of file (t.qvg, line 6)",
       "The file ends inside the extension block that the line \"16\" begins: add its missing items, or remove the block."},
      {"colour out of range", Header{.rows = "1", .cols = "1"}.Text() + ok + "16\r\n1,0\r\n256,0,0\r\n", "/t.qvg",
       "6 ： Overflow (t.qvg, line 5)",
       "An item of the extension block is out of range: colours go from 0 to 255, the other numbers from -32768 to 32767."},
      {"more cells than a game may have", Header{.rows = "16401", .cols = "1023"}.Text() + Repeat("\r\n", 16401),
       "/t.qvg", "7 ： Out of memory (t.qvg, line 1: 16401 x 1023 cells, over the limit of 16777216)",
       "The game is larger than the player takes: a game file of at most 64 MB, a map of at most 16777216 cells (16400 rows of 1023 columns)."},
  };
  // Missing map lines are reported ahead of the cell limit: two billion rows with two lines give
  // failure 62, not 7. The case for the limit therefore supplies all of its 16401 lines.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::TestGame t;
    std::string dir = qvtest::MakeTempDir();
    // The tileset is there in every case, so only the cases that name another file fail on it.
    datatest::WriteTileset(dir + "/tiles.bmp");
    if (!c.text.empty()) qvtest::WriteFile(dir + "/t.qvg", c.text);
    // The leading quote only marks a whole path and is dropped. The three quotes of the first case
    // leave a pair, a quoted empty path without any folder; an unquoted empty path would open the
    // dialog instead.
    std::string path = c.pathSuffix[0] == '"' ? c.pathSuffix.substr(1) : dir + c.pathSuffix;
    qv::LoadGameFile(*t.game, path);
    std::string advice = c.advice;
    // The folder is new in each run, so the table holds a placeholder of five characters, which
    // occurs at most once in an advice.
    if (size_t at = advice.find("{dir}"); at != std::string::npos) advice.replace(at, 5, dir);
    EXPECT_EQ(Messages(t), std::vector<std::string>{LoaderMessage(c.message + "\n" + advice)});
    EXPECT_EQ(t.platform->events().front().turn, 0);
    EXPECT_EQ(t.g().gameLoaded, 0);
    // The caption a game starts with; a title from the failed file must not show up here.
    EXPECT_EQ(t.platform->caption(), "Quorvelin");
  }
}

TEST(LoadGameFile, WidestAndTallestMapsThatLoad) {
  qvtest::TestGame t;
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "1", .cols = "1023"}.Text() + Lines({"02"})));
  ASSERT_TRUE(Messages(t).empty());
  // 32740, the widest outer size that a whole number of cells can have within 16 bits.
  EXPECT_EQ(t.game->picture2.outerWidth, 1023 * 32 + 4);
  // A square map of the widest kind, and the most cells a map may have.
  std::vector<std::string> square(1023, Repeat("02", 1023));
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "1023", .cols = "1023"}.Text() + Lines(square)));
  ASSERT_TRUE(Messages(t).empty());
  EXPECT_EQ(t.g().tileMap(1022, 1022), 2);
  // Empty lines are enough to reach the cell limit, as a missing cell reads as 0. 16400 * 1023 =
  // 16777200, which is 16 below the limit, and one more row would pass it.
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "16400", .cols = "1023"}.Text() + Repeat("\r\n", 16400)));
  ASSERT_TRUE(Messages(t).empty());
  EXPECT_EQ(t.g().tileMap.rows() * t.g().tileMap.cols(), qv::kMaxMapCells - 16);
  // Rows have no 16-bit limit of their own; only start positions do, the last row's start fitting.
  std::vector<std::string> tall(1100, "02");
  // Index 1023 is the last row that may hold a start: 1023 * 32 = 32736 fits 16 bits. The outer
  // height, 1100 * 32 + 4 = 35204, does not, and the map must load all the same.
  tall[1023] = "05";
  qv::LoadGameFile(*t.game, MakeGame(Header{.rows = "1100", .cols = "1"}.Text() + Lines(tall)));
  ASSERT_TRUE(Messages(t).empty());
  EXPECT_EQ(t.game->picture2.outerHeight, 1100 * 32 + 4);
  EXPECT_EQ(t.g().walkerStartY[0], 1023.0f * 32);
}

TEST(LoadGameFile, FailedLoadLeavesTheLoadedGameWhole) {
  qvtest::TestGame t;
  std::string dir = CastleDir();
  qv::LoadGameFile(*t.game, dir + "/castle.qvg");
  t.g().menuCursor = 2;
  // The castle's own music and caption events have to go, or the checks for no such events after
  // the failed loads could not hold.
  t.platform->ClearEvents();
  // Full copies taken before the failing loads, as those work on the same game object.
  const qv::GameGlobals before = t.g();
  const qv::MapCanvas canvas = t.game->picture2;
  const qv::Surface sheet = t.game->picture3, strip = t.game->picture4;

  // Each fails late: after the header, map and extension were read and cells drawn.
  std::string small = Header{.title = "Other", .rows = "2", .cols = "51"}.Text() + Lines({"0100", Repeat("04", 51)});
  // The text above breaks off at the 51st bouncer, when a player start and 50 bouncers have been
  // read. This one has a good map with a start cell and fails on its tileset.
  std::string badSheet = Header{.title = "Other", .tileset = "none.bmp", .rows = "1", .cols = "1"}.Text() + Lines({"01"});
  for (const std::string& text : {small, badSheet}) {
    qv::LoadGameFile(*t.game, MakeGame(text));
    const qv::GameGlobals& g = t.g();
    EXPECT_EQ(g.gameTitle, before.gameTitle);
    EXPECT_EQ(g.gameFolder, before.gameFolder);
    EXPECT_EQ(g.mapLastRow, before.mapLastRow);
    EXPECT_EQ(g.mapLastCol, before.mapLastCol);
    ASSERT_EQ(g.tileMap.rows(), 5);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) EXPECT_EQ(g.tileMap(r, c), before.tileMap(r, c));
    EXPECT_EQ(g.startX, before.startX);
    EXPECT_EQ(g.startY, before.startY);
    EXPECT_EQ(g.bouncerLast, before.bouncerLast);
    // The castle has one bouncer, so entry 1 would be set only if the failed map's bouncers had
    // leaked through.
    EXPECT_EQ(g.bouncerAlive[1], 0);
    EXPECT_EQ(g.palette[0], before.palette[0]);
    EXPECT_EQ(g.menuStyle, before.menuStyle);
    EXPECT_EQ(g.menuCursor, 2);
    EXPECT_EQ(g.gameLoaded, 1);
    // The castle's tune still counts as loaded, and as the music log further down stays empty, it
    // was neither closed nor opened again.
    EXPECT_EQ(g.bgmLoaded, -1);
    EXPECT_EQ(t.game->picture2.tiles, canvas.tiles);
    EXPECT_EQ(t.game->picture2.outerWidth, canvas.outerWidth);
    EXPECT_EQ(t.game->picture3.pixels, sheet.pixels);
    EXPECT_EQ(t.game->picture4.pixels, strip.pixels);
  }
  EXPECT_EQ(t.platform->caption(), "Castle");
  EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::Music).empty());
  EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::Caption).empty());
  // One box for each of the two failed loads.
  EXPECT_EQ(Messages(t).size(), 2u);
}

TEST(LoadGameFile, Tunes) {
  qvtest::TestGame t;
  std::string withTune = MakeGame(Header{.rows = "1", .cols = "1", .tune = "a.mid"}.Text() + Lines({"00"}));
  // This name stands for no tune, just like the empty one in the next text: neither causes a music
  // call.
  std::string nullTune = MakeGame(Header{.rows = "1", .cols = "1", .tune = "NULL.MID"}.Text() + Lines({"00"}));
  std::string noTune = MakeGame(Header{.rows = "1", .cols = "1", .tune = ""}.Text() + Lines({"00"}));

  qv::LoadGameFile(*t.game, withTune);  // the first load has nothing to close
  ASSERT_EQ(t.platform->EventsOf(qv::EventKind::Music).size(), 1u);
  t.platform->ClearEvents();
  qv::LoadGameFile(*t.game, nullTune);
  qv::LoadGameFile(*t.game, noTune);
  EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::Music).empty());  // the earlier tune is not closed
  // The flag speaks of the game just loaded, not of the player: it is 0 although the earlier tune
  // is still open.
  EXPECT_EQ(t.g().bgmLoaded, 0);
  qv::LoadGameFile(*t.game, withTune);
  auto music = t.platform->EventsOf(qv::EventKind::Music);
  // The close comes although the flag was 0 before this load, so the flag alone does not tell
  // whether a tune is open. The close must come before the open.
  ASSERT_EQ(music.size(), 2u);
  EXPECT_EQ(music[0].Text("op"), "close");
  EXPECT_EQ(music[1].Text("op"), "open");
  EXPECT_EQ(t.g().bgmLoaded, -1);
}

// The tileset and the tune are read through the platform's files, like the
// game file, so a game that lives only there loads whole.
TEST(LoadGameFile, EveryFileOfTheGameComesThroughThePlatformFiles) {
  qvtest::TestGame t;
  qv::MemoryFiles files;
  t.platform->UseFiles(&files);
  qv::Surface sheet(480, 96);
  // x 352 is 11 * 32, the left edge of sheet tile 11. That tile is copied to the strip's right
  // half, so this pixel must turn up there at x 32.
  sheet.At(352, 0) = RGB(1, 2, 3);
  // Stored with a capital T while the game file asks for "art\tiles.bmp", so the matching of names
  // has to work on these files as it does on the disk.
  files.PutFile("/games/m/art/Tiles.bmp", qvtest::BmpBytes(sheet));
  // One quarter note at the default tempo: 500 ms.
  files.PutFile("/games/m/tune.mid", qvtest::MidiHeader(0, 1, 96) + qvtest::Track(qvtest::Vlq(96) + qvtest::EndOfTrack()));
  files.PutFile("/games/m/m.qvg", Header{.tileset = "art\\tiles.bmp", .rows = "1", .cols = "1", .tune = "tune.mid"}.Text() +
                                      Lines({"00"}));
  qv::LoadGameFile(*t.game, "/games/m/m.qvg");
  EXPECT_TRUE(Messages(t).empty());
  EXPECT_EQ(t.game->picture3.width, 480);
  EXPECT_EQ(t.game->picture3.height, 96);
  EXPECT_EQ(t.game->picture4.At(32, 0), RGB(1, 2, 3));
  // The track ends 96 ticks in, at 96 ticks to a quarter note. MIDI's default tempo is 500000
  // microseconds for a quarter note, hence 500 ms. The figure can only come from reading the
  // stored bytes.
  EXPECT_EQ(t.g().bgmLengthMs, 500);
}

TEST(LoadGameFile, QuotedRelativeAndAskedPaths) {
  std::string path = MakeGame(Header{.rows = "1", .cols = "1"}.Text() + Lines({"00"}));
  std::string dir = path.substr(0, path.rfind('/'));
  {
    qvtest::TestGame t;
    // Quotes around the path are taken off before the folder is worked out, otherwise one would
    // end up in gameFolder.
    qv::LoadGameFile(*t.game, "\"" + path + "\"");
    EXPECT_EQ(t.g().gameLoaded, 1);
    EXPECT_EQ(t.g().gameFolder, dir + "/");
  }
  {
    qvtest::TestGame t;
    std::string cwd = fs::current_path().generic_string();
    // The working folder belongs to the whole process, so it is put back right after the load,
    // before any check and before later tests run.
    fs::current_path(dir);
    qv::LoadGameFile(*t.game, "t.qvg");
    fs::current_path(cwd);
    EXPECT_EQ(t.g().gameLoaded, 1);
    // The bare file name had no folder, so the load has to fill in the working folder; the game's
    // other files are looked up from there.
    EXPECT_EQ(t.g().gameFolder, dir + "/");
  }
  {
    qv::HeadlessScript script;
    // One answer for two dialogs: the second dialog finds none left, which counts as a cancel.
    script.openAnswers = {path};
    qvtest::TestGame t(script);
    qv::LoadGameFile(*t.game, "");
    EXPECT_EQ(t.g().gameLoaded, 1);
    // A second dialog is cancelled: nothing changes.
    t.g().menuCursor = 1;
    qv::LoadGameFile(*t.game, "");
    EXPECT_EQ(t.g().menuCursor, 1);
    EXPECT_EQ(t.platform->EventsOf(qv::EventKind::Dialog).size(), 2u);
    // Only the load that went through sets the caption; the cancelled one ends before it touches
    // anything.
    EXPECT_EQ(t.platform->EventsOf(qv::EventKind::Caption).size(), 1u);
    EXPECT_TRUE(Messages(t).empty());
  }
}

// The dialog opens on the sample games until a game is loaded, then where the
// last loaded game is; a load that fails leaves it there.
TEST(AskGameFile, StartsOnTheSampleGamesThenInTheLastLoadedGamesFolder) {
  std::string first = MakeGame(Header{.rows = "1", .cols = "1"}.Text() + Lines({"00"}));
  std::string firstDir = first.substr(0, first.rfind('/'));
  std::string broken = qvtest::MakeTempDir() + "/broken.qvg";
  qvtest::WriteFile(broken, "not a game\r\n");
  qv::HeadlessScript script;
  script.programDir = qvtest::MakeTempDir();
  // A good game, then a broken one in another folder, then an empty answer that cancels the third
  // dialog.
  script.openAnswers = {first, broken, ""};
  qvtest::TestGame t(script);
  qv::LoadGameFile(*t.game, "");
  ASSERT_EQ(t.g().gameLoaded, 1);
  qv::LoadGameFile(*t.game, "");
  ASSERT_EQ(Messages(t).size(), 1u);  // the broken one fails
  qv::LoadGameFile(*t.game, "");
  // The third entry is the one that matters: the broken file lies elsewhere, yet the dialog stays
  // at the first game's folder. Unlike gameFolder, these paths end without a slash.
  const std::vector<std::string> expected = {script.programDir + "/games", firstDir, firstDir};
  EXPECT_EQ(t.platform->dialogFolders(), expected);
  EXPECT_EQ(t.platform->EventsOf(qv::EventKind::Dialog).back().fields.size(), 1u);  // the printed line keeps its form
}

// A game file longer than any game is refused before a byte of it is kept.
TEST(LoadGameFile, AGameFileOverItsLimitIsOutOfMemory) {
  qvtest::TestGame t;
  std::string path = MakeGame(Header{.rows = "1", .cols = "1"}.Text() + Lines({"00"}));
  // truncate lengthens the file with zero bytes to one byte over the limit, so the test need not
  // write 64 MB itself.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(qv::kMaxGameFileBytes) + 1), 0);
  qv::LoadGameFile(*t.game, path);
  EXPECT_EQ(Messages(t), std::vector<std::string>{LoaderMessage(
                             "7 ： Out of memory (t.qvg is over 64 MB, the limit for a game file)\n"
                             "The game is larger than the player takes: a game file of at most 64 MB, a map of at most "
                             "16777216 cells (16400 rows of 1023 columns).")});
  // Cut back by a single byte to exactly the limit, which shows that the limit itself is still
  // allowed.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(qv::kMaxGameFileBytes)), 0);
  t.platform->ClearEvents();
  qv::LoadGameFile(*t.game, path);  // at the limit it is read: the zero bytes after the map are no extension
  EXPECT_TRUE(Messages(t).empty());
}

// Memory that runs out during a load is that load's failure 7, all or nothing.
TEST(LoadGameFile, MemoryThatRunsOutFailsTheLoadAndKeepsTheGameBefore) {
  struct StarvedPictures : qv::HeadlessPlatform {
    using HeadlessPlatform::HeadlessPlatform;
    bool starve = false;
    // The tileset is read through this call, so throwing here is the same as memory running out in
    // the middle of a load.
    void LoadPicture(const std::string& path, qv::Surface& out) override {
      if (starve) throw std::bad_alloc();
      HeadlessPlatform::LoadPicture(path, out);
    }
  };
  qv::HeadlessScript script;
  script.programDir = qvtest::MakeTempDir();
  StarvedPictures platform(script);
  qv::Game game(platform);
  qv::LoadGameFile(game, MakeGame(Header{.title = "First", .rows = "1", .cols = "2"}.Text() + Lines({"0202"})));
  ASSERT_EQ(game.g.gameTitle, "First");
  // Set only after the first game is in, since that load needs its picture and gives the state to
  // be kept.
  platform.starve = true;
  platform.ClearEvents();
  // Two rows of one column, against one row of two before, so a map that was taken over in part
  // would show in its shape.
  qv::LoadGameFile(game, MakeGame(Header{.title = "Second", .rows = "2", .cols = "1"}.Text() + Lines({"00", "00"})));
  auto boxes = platform.EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& text = boxes[0].Text("text");
  // Only the first line can be compared whole; the advice after it ends in the path of a temporary
  // folder.
  EXPECT_EQ(text.substr(0, text.find('\n')), "7 ： Out of memory (tiles.bmp)");
  EXPECT_NE(text.find("\nThere was not enough memory for the tileset: "), std::string::npos) << text;
  EXPECT_EQ(game.g.gameTitle, "First");
  EXPECT_EQ(game.g.tileMap.rows(), 1);
  EXPECT_EQ(game.g.tileMap(0, 1), 2);
  EXPECT_EQ(platform.caption(), "First");
}

// A picture service whose failure is the dialog-cancel number, which shows no message.
class CancellingPlatform : public qv::HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  void LoadPicture(const std::string&, qv::Surface&) override { qv::Fail(32755); }
};

TEST(LoadGameFile, CancelFailureShowsNoMessage) {
  qv::HeadlessScript script;
  script.programDir = qvtest::MakeTempDir();
  CancellingPlatform platform(script);
  qv::Game game(platform);
  qv::LoadGameFile(game, MakeGame(Header{.rows = "1", .cols = "1"}.Text() + Lines({"00"})));
  EXPECT_TRUE(platform.EventsOf(qv::EventKind::MsgBox).empty());
  // No box does not mean success: the map is good, but without its tileset the game must not count
  // as loaded.
  EXPECT_EQ(game.g.gameLoaded, 0);
}

TEST(ResolveGamePath, ExactFirstThenIgnoringCase) {
#ifdef _WIN32
  GTEST_SKIP() << "Jump.WAV and jump.wav side by side need a file system that tells letter case apart";
#endif
  std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/Sounds/Jump.WAV", "x");
  qvtest::WriteFile(dir + "/Sounds/jump.wav", "y");
  qvtest::WriteFile(dir + "/Sounds/Stomp.wav", "z");
  qv::DiskFiles files;
  // The exact name wins although Jump.WAV, which also matches when case is ignored, comes earlier
  // in name order.
  EXPECT_EQ(qv::ResolveGamePath(files, dir + "/Sounds/jump.wav"), dir + "/Sounds/jump.wav");
  EXPECT_EQ(qv::ResolveGamePath(files, dir + "/sounds\\stomp.WAV"), dir + "/Sounds/Stomp.wav");
  // No file is spelled JUMP.wav, so both names match and the order decides: a capital J sorts
  // before a small j. The folder's name is matched in the same way.
  EXPECT_EQ(qv::ResolveGamePath(files, dir + "/SOUNDS\\JUMP.wav"), dir + "/Sounds/Jump.WAV");  // first in name order
  // When the file is not found, the folder's spelling is not corrected either: the result keeps
  // "sounds" although "Sounds" exists, and only the backslash is changed.
  EXPECT_EQ(qv::ResolveGamePath(files, dir + "/sounds\\none.wav"), dir + "/sounds/none.wav");  // unresolved: the '/' form
}

}  // namespace
