/*
 * Finds what is wrong with a game and returns it as notes tied to a line and column of the game
 * file. CheckGameFile loads the file into a Game of its own, has the raw text checked, and then
 * adds either the load failure or the warnings about the loaded game. Those warnings come from
 * GameCheck, which CheckLoadedGame also runs on a game already in memory. GameCheck reads the
 * game's globals and tileset and takes positions from the MapLayout, so the layout must belong to
 * that same game. The map has to be scanned before the tileset is measured, because the scan finds
 * the highest sheet tile in use. Notes are gathered in whatever order the checks run and sorted by
 * place at the end.
 */
#include "authoring/check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "authoring/check_text.h"
#include "loop/main_loop.h"
#include "core/rules.h"
#include "core/file_names.h"
#include "data/map_cells.h"
#include "data/save_file.h"

namespace qv {

namespace {

constexpr int kSheetRowsNeeded = 2;       // the sprites' row and their masks' row
constexpr int kHighestActorTile = kSheetTileFloor;  // sprites 0..10, and the floor tile the menu strip takes
// Two backdrops stand side by side below the first 64 pixel rows, so with 224-px views the tileset
// must be at least 448 wide and 64 + 224 = 288 high.
constexpr int kBackdropsWidth = 2 * kViewSize;
constexpr int kBackdropsHeight = kMenuPictureY + kViewSize;

std::string Number(long long n) { return std::to_string(n); }

// The sort is stable, so notes about the same place stay in the order they were added.
void SortByPlace(std::vector<CheckNote>& notes) {
  std::stable_sort(notes.begin(), notes.end(),
                   [](const CheckNote& a, const CheckNote& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; });
}

// Serves one run: Run moves the notes out. It keeps references to the game and layout, so both
// must outlive it.
class GameCheck {
 public:
  GameCheck(Game& game, const MapLayout& layout) : game_(game), g_(game.g), layout_(layout) {}

  // CheckMap must come before CheckSheet, which needs highestTile_ and highestAt_ from it. The
  // Files part skips all three memory checks, and InMemory skips the sounds, the only check here
  // that looks at files.
  std::vector<CheckNote> Run(CheckPart part) {
    if (part != CheckPart::Files) {
      CheckHeader();
      CheckMap();
      CheckSheet();
    }
    if (part != CheckPart::InMemory) CheckSounds();
    SortByPlace(notes_);
    return std::move(notes_);
  }

 private:
  // Lines and columns are 1-based, so a place left at 0 is raised to 1 and the note still points
  // into the file.
  void Warn(FilePlace place, std::string text) {
    notes_.push_back(CheckNote{std::max<size_t>(place.line, 1), std::max<size_t>(place.col, 1), CheckLevel::Warning,
                               std::move(text)});
  }
  // Turns 0-based map indices into a 1-based file place. A cell is two characters wide, so column
  // index 3 begins at character 2 * 3 + 1 = 7, and row 0 is firstMapLine itself.
  FilePlace Cell(long long row, long long col) const {
    return {layout_.firstMapLine + static_cast<size_t>(row), 2 * static_cast<size_t>(col) + 1};
  }
  std::string CellName(long long row, long long col) const {
    FilePlace p = Cell(row, col);
    return "line " + Number(static_cast<long long>(p.line)) + " column " + Number(static_cast<long long>(p.col));
  }
  int Code(long long row, long long col) const { return g_.tileMap(row, col); }

  void CheckHeader() {
    if (!IsUsableSaveTitle(g_.gameTitle))
      Warn(layout_.header[kItemTitle], "the title \"" + g_.gameTitle +
                                  "\" cannot name a save file (a '/', '\\', a control character, or \".\" or \"..\"): "
                                  "quick saves of this game fail");
    if (g_.timeLimit < 1)
      Warn(layout_.header[kItemTimeLimit], "the time limit is " + Number(g_.timeLimit) +
                                  ": a stage needs at least 1 frame, or time is up at once");
    if (g_.walkPeriod < 1)
      Warn(layout_.header[kItemWalkPeriod], "the walk period is " + Number(g_.walkPeriod) +
                                  ": it must be at least 1 frame per step, or every walking frame fails");
  }

  // One pass over the cells collects starts, enemies, border gaps and tile use. The warnings that
  // need the whole map follow it, since a later cell can change them.
  void CheckMap() {
    const long long rows = g_.tileMap.rows(), cols = g_.tileMap.cols();
    std::vector<std::pair<long long, long long>> starts, walkers, bouncers;
    bool goal = false;
    long long openBorder = 0;
    std::optional<std::pair<long long, long long>> firstOpen;
    int highestTile = -1;
    std::pair<long long, long long> highestAt{0, 0};
    std::array<long long, 5> outsideCount{};  // decorations -9..-6, whose tile index is negative
    std::array<std::pair<long long, long long>, 5> outsideAt{};
    for (long long r = 0; r < rows; ++r) {
      const bool borderRow = r == 0 || r == rows - 1;
      const Integer* cells = game_.g.tileMap.Row(r);  // a row at a time: an editor checks a large map often
      for (long long c = 0; c < cols; ++c) {
        const int code = cells[c];
        // The test joins rows and columns with "or", so a corner cell is counted once.
        if ((borderRow || c == 0 || c == cols - 1) && code != kTileWall) {
          // The old count is zero only at the first gap, so firstOpen keeps the first one in row
          // order while openBorder goes on counting.
          if (!openBorder++) firstOpen = {{r, c}};
          if (code == kTileBouncerStart)
            Warn(Cell(r, c), "this bouncer starts in the map's outermost ring, inside the wall border: the edge "
                             "margin turns it back and forth there");
        }
        if (code == kTilePlayerStart) starts.emplace_back(r, c);
        else if (code == kTileGoal) goal = true;
        else if (code == kTileWalkerStart) walkers.emplace_back(r, c);
        else if (code == kTileBouncerStart) bouncers.emplace_back(r, c);
        const int tile = TileIndexOf(code);
        // Strictly greater, so highestAt stays at the first cell that uses the highest tile, which
        // is the place CheckSheet names.
        if (tile > highestTile) {
          highestTile = tile;
          highestAt = {r, c};
        }
        // Slot i stands for code i - 9: code -9 goes to slot 0 and code -6 to slot 3. Codes nearer
        // zero that also have a negative tile index give a larger i, and the size test drops them.
        if (tile < 0 && code >= -9) {
          size_t i = static_cast<size_t>(code + 9);
          if (i < outsideCount.size() && !outsideCount[i]++) outsideAt[i] = {r, c};
        }
      }
    }
    const FilePlace mapStart{layout_.firstMapLine, 1};
    if (starts.empty()) Warn(mapStart, "the map has no player start (01): the player starts where the previous game's did");
    // The last start is the one that counts, so it gets no note. With three starts, the first two
    // are reported and both messages name the third.
    for (size_t i = 0; i + 1 < starts.size(); ++i)
      Warn(Cell(starts[i].first, starts[i].second),
           "another player start: the last one in row order wins, at " + CellName(starts.back().first, starts.back().second));
    if (!goal) Warn(mapStart, "the map has no goal (06): the stage cannot be cleared");
    if (openBorder)
      Warn(Cell(firstOpen->first, firstOpen->second),
           Number(openBorder) + " cells of the map's outermost rows and columns are not walls (02), the first here: "
                                "frames fail when anything reaches the map's edge");
    for (size_t i = 0; i < outsideCount.size(); ++i) {
      if (!outsideCount[i]) continue;
      const int code = static_cast<int>(i) - 9;
      Warn(Cell(outsideAt[i].first, outsideAt[i].second),
           "decoration " + Number(code) + " shows sheet tile " + Number(TileIndexOf(code)) +
               ", which lies outside any tileset: the cell shows black (" + Number(outsideCount[i]) + " cells)");
    }
    // Kept for CheckSheet, which compares them with the tileset's width.
    highestTile_ = highestTile;
    highestAt_ = highestAt;
    for (auto [r, c] : walkers) CheckWalker(r, c);
    CheckBouncerDepth(bouncers);
  }

  // A bouncer's box goes wherever open cells join up. Its top can enter a row
  // below the last start row unless that row is the map's last (the far margin
  // turns it back before), and its position then overflows in every frame.
  void CheckBouncerDepth(const std::vector<std::pair<long long, long long>>& bouncers) {
    const long long rows = g_.tileMap.rows(), cols = g_.tileMap.cols();
    // A row is too low when it lies after kLastStartRow and before the map's last row. If rows - 2
    // is not past kLastStartRow, no such row exists and the flood can be skipped.
    if (bouncers.empty() || rows - 2 <= kLastStartRow) return;
    std::vector<uint8_t> region(static_cast<size_t>(rows * cols), 0);  // which bouncer's flood reached a cell
    std::vector<std::optional<std::pair<long long, long long>>> deepCell(1);  // by region: a cell it reaches too low
    auto at = [cols](long long r, long long c) { return static_cast<size_t>(r * cols + c); };
    for (auto [r, c] : bouncers) {
      uint8_t id = region[at(r, c)];
      if (!id) {
        id = static_cast<uint8_t>(deepCell.size());
        deepCell.emplace_back();
        std::vector<std::pair<long long, long long>> todo{{r, c}};
        region[at(r, c)] = id;
        while (!todo.empty()) {
          auto [y, x] = todo.back();
          todo.pop_back();
          // Keeps the first too-low cell the flood meets. Cells are taken from the back of the
          // list, so this need not be the highest or nearest one.
          if (y > kLastStartRow && y < rows - 1 && !deepCell[id]) deepCell[id] = {{y, x}};
          const std::pair<long long, long long> next[] = {{y - 1, x}, {y + 1, x}, {y, x - 1}, {y, x + 1}};
          for (auto [ny, nx] : next) {
            // The bounds tests must stay first, because the region and map lookups after them
            // index with ny and nx. Every code except a wall counts as open, including decorations
            // and other start cells.
            if (ny < 0 || nx < 0 || ny >= rows || nx >= cols || region[at(ny, nx)] || Code(ny, nx) == kTileWall) continue;
            region[at(ny, nx)] = id;
            todo.emplace_back(ny, nx);
          }
        }
      }
      if (!deepCell[id]) continue;
      // Rows are 0-based here and 1-based in the message. The last usable index is kLastStartRow,
      // so kLastStartRow + 1 rows are usable and the first one to wall off is number kLastStartRow
      // + 2.
      const long long deepRow = deepCell[id]->first;
      Warn(Cell(r, c), "this bouncer can fly down into map row " + Number(deepRow + 1) + " (" +
                           CellName(deepRow, deepCell[id]->second) + "), below the first " + Number(kLastStartRow + 1) +
                           " rows a position can reach: once it gets there every frame fails with 6 (Overflow) and "
                           "the stage stands still; wall off map row " + Number(kLastStartRow + 2) + " and below from it");
    }
  }

  // A walker turns where the cell of its own row is a wall or the cell below is
  // empty, so along its row it walks the run of cells between those.
  bool WalkerCanStand(long long r, long long c) const {
    // In the last row there is no cell below to stand on, and the early return also keeps the next
    // line from reading past the map.
    if (r + 1 >= g_.tileMap.rows()) return false;
    // Anything but the empty code counts as floor, not just walls.
    return Code(r, c) != kTileWall && Code(r + 1, c) != kTileEmpty;
  }

  void CheckWalker(long long r, long long c) {
    const long long cols = g_.tileMap.cols();
    if (!WalkerCanStand(r, c)) {
      Warn(Cell(r, c), "this walker has no floor under it: the cell below is empty or outside the map");
      return;
    }
    // Widens from the start cell to both ends of the run the walker can cover, staying inside the
    // map's columns.
    long long left = c, right = c;
    while (left > 0 && WalkerCanStand(r, left - 1)) --left;
    while (right + 1 < cols && WalkerCanStand(r, right + 1)) ++right;
    // Column 0 and column cols - 1 are the outer wall. With 10 columns, a run within columns 2 to
    // 7 is fine, while one that reaches column 1 or 8 is reported. If it reaches both sides, the
    // message names the left one.
    if (left > 1 && right < cols - 2) return;
    Warn(Cell(r, c), "this walker can walk to the column beside the map's outer wall (column " +
                         Number(static_cast<long long>(Cell(r, left <= 1 ? left : right).col)) +
                         "), where the edge margin and the wall turn it at once and it walks into the wall: "
                         "stop it with a wall or a gap two columns from the edge");
  }

  void CheckSheet() {
    const Surface& sheet = game_.picture3;
    const std::string size = Number(sheet.width) + "x" + Number(sheet.height) + " px";
    // The actors' tiles are needed even when the map uses only lower ones, so the requirement
    // never drops below kHighestActorTile.
    const int highest = std::max(highestTile_, kHighestActorTile);
    // Tile numbers start at 0, hence the + 1: with 32-px tiles, a highest tile of 12 needs 13 * 32
    // = 416 px.
    const long long needWidth = static_cast<long long>(highest + 1) * kTileSize;
    const long long needHeight = kSheetRowsNeeded * kTileSize;
    if (sheet.width < needWidth || sheet.height < needHeight) {
      // Blames a map cell only when the map asks for more than the actors do; otherwise no single
      // cell is the cause and the general text is used.
      std::string why = highest == highestTile_ && highestTile_ > kHighestActorTile
                            ? "the map uses sheet tile " + Number(highest) + " (code " +
                                  Number(Code(highestAt_.first, highestAt_.second)) + ", first at " +
                                  CellName(highestAt_.first, highestAt_.second) + ")"
                            : "the sprites and map tiles need sheet tiles 0 to " + Number(highest);
      Warn(layout_.header[kItemTileset], "the tileset \"" + layout_.tilesetFile + "\" is " + size + ", too small: " + why +
                                  ", so it must be at least " + Number(needWidth) + "x" + Number(needHeight) +
                                  " px (32-px tiles, masks in the second row)");
    }
    if (g_.menuStyle == 1 && (sheet.width < kBackdropsWidth || sheet.height < kBackdropsHeight))
      Warn(layout_.menuStyle, "menu style 1 shows the title and options backdrops from the tileset at (0, 64) and "
                              "(224, 64), 224x224 px each, but the tileset is " + size + ": it must be at least " +
                                  Number(kBackdropsWidth) + "x" + Number(kBackdropsHeight) + " px");
    // The skin rectangles are checked for menu style 2 alone.
    if (g_.menuStyle != 2) return;
    for (int slot = 0; slot < kSkinSlots; ++slot) {
      const SkinRect& r = g_.skinRects[slot];
      // Widened to long long so that x + w and y + h cannot overflow.
      const long long x = r.srcX, y = r.srcY, w = r.width, h = r.height;
      // A slot without area takes nothing from the tileset, so its position does not matter.
      if (w <= 0 || h <= 0) continue;
      if (x >= 0 && y >= 0 && x + w <= sheet.width && y + h <= sheet.height) continue;
      Warn(layout_.skinRects[slot], "skin rectangle " + Number(slot) + " takes " + Number(w) + "x" + Number(h) +
                                        " px at (" + Number(x) + ", " + Number(y) + ") from the tileset, which is " +
                                        size + ": its part outside shows black");
    }
  }

  // `what` names the effect in a sentence: "the jump sound".
  void CheckEffect(FilePlace place, const char* what, const std::string& name) {
    if (name.empty()) return;  // no sound is meant
    // PlaySoundFile resolves names with the same function, so a name with '\\' or other letter
    // case is looked up here as it is when played.
    const std::string path = ResolveGamePath(game_.platform.files, g_.gameFolder + name);
    if (!game_.platform.files.Exists(path))
      Warn(place, std::string(what) + " \"" + name + "\" was not found: " + path);
    else if (!game_.platform.sound.CanPlayEffect(path))
      Warn(place, std::string(what) + " \"" + name + "\" is not a WAV file that plays: " + path);
  }

  void CheckSounds() {
    const std::pair<HeaderItem, const std::string&> effects[] = {{kItemJumpSound, g_.jumpSound},
                                                                 {kItemStompSound, g_.stompSound},
                                                                 {kItemClearSound, g_.clearSound},
                                                                 {kItemMissSound, g_.missSound}};
    for (const auto& [item, name] : effects) CheckEffect(layout_.header[item], HeaderItemOf(item).label, name);
    // The menu sounds are looked at only when the file has the extension and its custom flag is 1.
    if (layout_.hasExtension && layout_.customFlagValue == 1) {
      CheckEffect(layout_.cursorSound, "the cursor sound", g_.cursorSound);
      CheckEffect(layout_.decideSound, "the decide sound", g_.decideSound);
    }
    const std::string& tune = layout_.tuneFile;
    // Lowering the name first lets the word for "no tune" stand in any letter case. Neither it nor
    // an empty name is looked up as a file.
    if (tune.empty() || LowerAscii(tune) == kNoTuneName) return;
    const std::string path = ResolveGamePath(game_.platform.files, g_.gameFolder + tune);
    if (!game_.platform.files.Exists(path))
      Warn(layout_.header[kItemTune], "the tune \"" + tune + "\" was not found: " + path);
    else if (!game_.platform.sound.CanOpenTune(path))
      Warn(layout_.header[kItemTune], "the tune \"" + tune + "\" is not a standard MIDI file that plays: " + path);
  }

  Game& game_;
  const GameGlobals& g_;
  const MapLayout& layout_;
  std::vector<CheckNote> notes_;
  // Stays -1 until CheckMap has run; CheckSheet then falls back on the actors' tiles.
  int highestTile_ = -1;
  std::pair<long long, long long> highestAt_{0, 0};
};

}  // namespace

std::vector<CheckNote> CheckLoadedGame(Game& game, const MapLayout& layout, CheckPart part) {
  return GameCheck(game, layout).Run(part);
}

CheckNote LoadFailureNote(const LoadFailure& failure) {
  std::string text = LoadFailureText(failure);
  std::string advice = LoadFailureAdvice(failure);
  // Some failures come without advice, and their text then stands alone without a trailing colon.
  if (!advice.empty()) text += ": " + advice;
  return CheckNote{std::max<size_t>(failure.line, 1), std::max<size_t>(failure.col, 1), CheckLevel::Error, text};
}

std::vector<CheckNote> CheckGameFile(const Platform& platform, const std::string& path, std::string* shownPath) {
  // A separate Game with start values keeps the check from touching a game that the caller may
  // have loaded.
  Game game(platform);
  SetStartValues(game);
  MapLayout layout;
  std::optional<LoadFailure> failure = LoadGameFileQuietly(game, path, layout);
  if (shownPath) {
    // An archive named alone is checked by the game file inside it, and that is the file the notes are about.
    *shownPath = path;
    const std::string whole = platform.files.AbsolutePath(path);
    const std::string& read = layout.gameFile;
    // The file read must continue the archive's path with a '/', so a longer name with the same
    // beginning does not match. If "pack.zip" led to "/home/pack.zip/stage1/stage1.qvg",
    // "/stage1/stage1.qvg" is added to the path as the caller wrote it.
    if (IsArchiveName(FileNameOf(whole)) && read.size() > whole.size() && read.compare(0, whole.size(), whole) == 0 &&
        read[whole.size()] == '/')
      *shownPath += read.substr(whole.size());
  }
  // The text says what the loaded game cannot: how its lines and items were written.
  TextCheck text;
  std::string bytes;
  // If the file was not found or cannot be read again, text stays empty and the load failure is
  // reported by itself.
  if (!layout.gameFile.empty() && game.platform.files.ReadFile(layout.gameFile, kMaxGameFileBytes, bytes) == 0) {
    // Failures at these three steps still leave map lines worth checking, so the author sees those
    // notes together with the failure.
    const bool mapRead = !failure || failure->step == LoadStep::StartCells || failure->step == LoadStep::Tileset ||
                         failure->step == LoadStep::Tune;
    text = CheckGameText(std::move(bytes), layout, mapRead);
  }
  // A misread file's other notes would only follow from the misreading.
  if (text.misread) return text.notes;
  std::vector<CheckNote> notes = std::move(text.notes);
  if (failure) notes.push_back(LoadFailureNote(*failure));
  else {
    // When the header's column count disagrees with every map line, the map in memory is cut
    // wrongly and warnings about its cells would mislead. Only the sounds and the tune are checked
    // then.
    std::vector<CheckNote> gameNotes =
        CheckLoadedGame(game, layout, text.mapMisread ? CheckPart::Files : CheckPart::Everything);
    notes.insert(notes.end(), gameNotes.begin(), gameNotes.end());
  }
  // Sorted again because the text notes and the game notes are two separate lists; at the same
  // place, the text's notes come first.
  SortByPlace(notes);
  return notes;
}

std::string FormatCheckNote(const std::string& file, const CheckNote& note) {
  return file + ":" + std::to_string(note.line) + ":" + std::to_string(note.col) + ": " +
         (note.level == CheckLevel::Error ? "error: " : "warning: ") + note.text;
}

}  // namespace qv
