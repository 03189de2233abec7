/*
 * Builds the data that the allocation test and the benchmarks run on: two tilesheets drawn in code
 * and the game texts that name them, written to a temporary program folder, plus headless games
 * opened on that folder. World's constructor makes the folders before it writes into them, and its
 * destructor deletes the whole tree, so a World must outlive the sessions that use its folder. The
 * texts name their sheet by bare file name, which is why sheets and games lie side by side. A
 * Session is started first, then given a game with Load, then put into play with StartPlay.
 */
#include "alloc/frame_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "loop/main_loop.h"
#include "support/test_support.h"
#include "data/game_file.h"
#include "gfx/drawing.h"
#include "play/stage_start.h"

namespace fs = std::filesystem;
using namespace qv;

namespace frameworld {

namespace {

constexpr int kSheetWidth = 480;    // sprite row up to the goal tile, index 14
constexpr int kSmallHeight = 64;    // sprites and their masks
constexpr int kFullHeight = 830;    // backdrops from y 64, skin pictures from y 288
constexpr const char* kFullSheet = "frame_menus.bmp";
constexpr const char* kSmallSheet = "frame_tiles.bmp";

// Two decimal digits, so 7 gives "07". The code must lie in 0 to 99, since 100 would give ':' as
// its first character.
std::string Cell(int code) {
  char two[3] = {static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10), 0};
  return two;
}

// Title and sheet go between the quotes as they are, so neither may contain a quote itself. Rows
// come before columns.
std::string Header(const std::string& title, const std::string& sheet, int rows, int cols) {
  return "\"" + title + "\",\"made for measuring\",\"" + sheet + "\",9000,4," + std::to_string(rows) + "," +
         std::to_string(cols) + ",\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"null.mid\"\r\n";
}

// Sprites with transparent corners (black sprite and white mask there), then
// tiles 11..14, backdrops and skin pictures in plain patterns.
Surface MakeSheet(int height) {
  Surface sheet(kSheetWidth, height);
  for (int index = 0; index < kSheetTileFloor; ++index)
    for (int y = 0; y < kTileSize; ++y)
      for (int x = 0; x < kTileSize; ++x) {
        // A disc of radius 14 round (16, 16): it spans 2 to 30 in both directions and leaves the
        // corners transparent.
        int dx = x - 16, dy = y - 16;
        bool solid = dx * dx + dy * dy <= 14 * 14;
        // The channels stay within 0 to 255 for every sprite: index 10 gives red 40 + 200 = 240
        // and green 200 - 150 = 50.
        sheet.At(index * kTileSize + x, y) = solid ? RGB(40 + index * 20, 200 - index * 15, 90) : 0;
        sheet.At(index * kTileSize + x, kMaskY + y) = solid ? 0 : 0xFFFFFF;
      }
  for (int y = 0; y < kTileSize; ++y)
    for (int x = 0; x < kTileSize; ++x) {
      sheet.At(kSheetTileFloor * kTileSize + x, y) = RGB(150, 200, 240);
      sheet.At(kSheetTileWall * kTileSize + x, y) = (y % 16 == 0 || x % 32 == 0) ? RGB(220, 200, 170) : RGB(160, 90, 50);
      sheet.At(kSheetTileHazard * kTileSize + x, y) = y > 16 ? RGB(210, 40, 40) : RGB(150, 200, 240);
      sheet.At(kSheetTileGoal * kTileSize + x, y) = x == 8 ? RGB(90, 70, 50) : RGB(250, 220, 30);
    }
  // Starts at y 64, so for the small sheet of that height the loop never runs and one function
  // serves both sheets.
  for (int y = 2 * kTileSize; y < height; ++y)
    for (int x = 0; x < kSheetWidth; ++x)
      sheet.At(x, y) = RGB((x * 3 + y) & 255, (y * 5) & 255, ((x ^ y) * 7) & 255);
  return sheet;
}

// 40 x 20 cells. Bouncers fly in a closed hall above, walkers pace three
// walled corridors, and the player stands in a one-cell box between them,
// in view of both, where nothing can reach it. The corridors end in walls
// two cells in from the map's sides: a walker that reached the enemies'
// turning margins there would turn twice in a frame and walk off the map.
std::string PlayMapText() {
  constexpr int kRows = 20, kCols = 40;
  constexpr int kCorridorRows[] = {10, 13, 16};
  std::vector<std::vector<int>> cells(kRows, std::vector<int>(kCols, kTileEmpty));
  for (auto& row : cells) row.front() = row.back() = kTileWall;
  // These full rows close the hall (rows 1 to 8) and put a floor directly below each corridor row:
  // 11 under 10, 14 under 13, 17 under 16.
  for (int row : {0, 9, 11, 14, 17, 19})
    for (int& c : cells[row]) c = kTileWall;
  for (int row : kCorridorRows) cells[row][1] = cells[row][kCols - 3] = kTileWall;
  int bouncers = 0, walkers = 0;
  // Columns 2, 4 .. 36 give 18 bouncers a row, so the three rows hold 18 + 18 + 14 = 50.
  for (int row : {2, 4, 6})
    for (int col = 2; col < kCols - 2 && bouncers < kBouncers; col += 2, ++bouncers) cells[row][col] = kTileBouncerStart;
  // The box must be in place before the walkers are set, because they take only cells that are
  // still empty.
  cells[10][19] = cells[10][21] = kTileWall;
  cells[10][20] = kTilePlayerStart;
  // Columns 2 to 36 are 35 cells. Row 10 loses three to the box and holds 32 walkers, row 13 holds
  // 35, and row 16 takes the last 33, which makes 100.
  for (int row : kCorridorRows)
    for (int col = 2; col < kCols - 3 && walkers < kWalkers; ++col)
      if (cells[row][col] == kTileEmpty && (row != 10 || col < 19 || col > 21)) {
        cells[row][col] = kTileWalkerStart;
        ++walkers;
      }
  std::string text = Header("Bench Crowd", kSmallSheet, kRows, kCols);
  for (const auto& row : cells) {
    for (int c : row) text += Cell(c);
    text += "\r\n";
  }
  return text;
}

constexpr const char* kSkinRects =
    "0,288,0,0,224,224\r\n224,288,12,17,200,190\r\n0,512,52,83,150,20\r\n0,534,52,105,150,20\r\n"
    "0,556,52,105,150,20\r\n0,578,52,105,150,20\r\n0,600,52,127,150,20\r\n0,622,52,149,150,20\r\n"
    "0,644,52,171,150,20\r\n224,478,12,17,200,190\r\n0,666,52,83,150,20\r\n0,688,52,83,150,20\r\n"
    "0,710,52,83,150,20\r\n0,732,52,105,150,20\r\n0,754,52,105,150,20\r\n0,776,52,105,150,20\r\n"
    "0,798,52,127,150,20\r\n";

// The same small map under each menu style.
std::string TitleGameText(int style) {
  // The 5 and 7 must match the map below: five lines of seven two-digit cells. Style 0 adds
  // nothing after the map.
  std::string text = Header("Bench Title", kFullSheet, 5, 7);
  text += "02020202020202\r\n02000000000002\r\n02000001000602\r\n02000000000002\r\n02020202020202\r\n";
  if (style == 1) text += "16\r\n0,1\r\n";
  if (style == 2) text += "16\r\n0,2\r\n\"Skin\"\r\n" + std::string(kSkinRects);
  return text;
}

// A function, because the base class needs the finished script in Session's initialiser list,
// before the constructor body runs.
HeadlessScript ScriptFor(const std::string& programFolder) {
  HeadlessScript script;
  script.programDir = programFolder;
  return script;
}

}  // namespace

// mkdtemp overwrites the X's in place, so it needs a writable buffer with its own terminating
// zero.
std::string MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "qvframes-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  return buf.data();
}

// Errors are dropped: World's destructor calls this, and an exception leaving a destructor would
// end the program.
void RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Replaces an existing file. The parent folder must exist, since a failed open ends in the abort
// below.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) std::abort();
}

// A file that can't be opened reads as an empty string, just like an empty file.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string BigMapText(int rows, int cols, const std::string& sheet, bool blankLed) {
  std::string text = Header("Bench Big Map", sheet, rows, cols);
  // Each row takes two characters a cell and a line end: 1000 x 1000 cells need 1000 x 2002 bytes.
  // The cast makes the product size_t rather than int.
  text.reserve(text.size() + static_cast<size_t>(rows) * (2 * cols + 2));
  for (int r = 0; r < rows; ++r) {
    bool edgeRow = r == 0 || r == rows - 1;
    for (int c = 0; c < cols; ++c) {
      bool edge = edgeRow || c == 0 || c == cols - 1;
      // Edges win over the player start, and the start over the scattered walls. Inside, every
      // eleventh column of a row is a wall: in row 1 these are columns 5, 16, 27 and so on, as 7 +
      // 3 x 5 = 22.
      int code = edge ? kTileWall
                      : (r == rows / 2 && c == cols / 2 ? kTilePlayerStart
                                                        : ((r * 7 + c * 3) % 11 == 0 ? kTileWall : kTileEmpty));
      // A blank-led cell is still two characters wide, " 2" for "02", so the reserved size holds
      // for both forms.
      text += blankLed && code < 10 ? " " + std::to_string(code) : Cell(code);
    }
    text += "\r\n";
  }
  return text;
}

World::World() : folder(MakeTempFolder()) {
  games = folder + "/games";
  fs::create_directories(games);
  fs::create_directories(folder + "/system");
  WriteBytes(games + "/" + kSmallSheet, qvtest::BmpBytes(MakeSheet(kSmallHeight)));
  WriteBytes(games + "/" + kFullSheet, qvtest::BmpBytes(MakeSheet(kFullHeight)));
  WriteBytes(GamePath("play.qvg"), PlayMapText());
  for (int style = 0; style < 3; ++style)
    WriteBytes(GamePath("title" + std::to_string(style) + ".qvg"), TitleGameText(style));
}

World::~World() { RemoveTree(folder); }

Session::Session(const std::string& programFolder) : qvtest::TestGame(ScriptFor(programFolder)) {
  platform->keepEvents = false;
  // Counted as they happen, because events are not kept. Set before StartAsLoaded, so boxes from
  // start-up count too. Whoever replaces onEvent stops this count, so Load has to come before
  // that.
  platform->onEvent = [this](const HeadlessEvent& e) {
    if (e.kind == EventKind::MsgBox) ++messages;
  };
  StartAsLoaded();
}

// Compares with the count before the call, so a box from start-up or an earlier load does not fail
// this one.
bool Session::Load(const std::string& path) {
  long before = messages;
  LoadGameFile(*game, path);
  return g().gameLoaded == 1 && messages == before;
}

// The mode changes only after the stage has started; on failure it is not set here.
bool Session::StartPlay() {
  if (!StartStage(*game, false)) return false;
  g().mode = ModePlay;
  return true;
}

}  // namespace frameworld
