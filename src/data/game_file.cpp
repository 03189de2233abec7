#include "data/game_file.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "audio/sound.h"
#include "data/file_names.h"
#include "data/item_text.h"
#include "data/map_cells.h"
#include "data/map_starts.h"
#include "gfx/drawing.h"

namespace qv {

namespace {

constexpr const char* kExtensionMarker = "16";
constexpr const char* kSkinKeyword = "Skin";
constexpr const char* kNoTune = "null.mid";
constexpr std::string_view kGameFileExtension = ".qvg";
constexpr int kCanvasFrame = 4;          // the canvas's outer size adds a 2-pixel frame on each side
constexpr int kNoMessageFailure = 32755; // the dialog's own cancel: no message

// Where a failure happened, with what was wrong with the file when the failure says so.
std::string WhereWith(const std::string& where, const RuntimeFailure& e) {
  return e.detail.empty() ? where : where + " " + e.detail;
}

// An allocation that failed is the load's failure 7, like any other: the
// program goes on with the game loaded before.
LoadFailure OutOfMemoryAt(const std::string& where) {
  LoadFailure f;
  f.number = kErrOutOfMemory;
  f.description = FailureDescription(kErrOutOfMemory);
  f.where = where;
  return f;
}

// "64 MB" for the limits in messages.
std::string Megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// A Variant number less one, keeping its type while the value fits it.
Variant LessOne(const Variant& v) {
  double n = v.number - 1;
  if (v.type == Variant::Int && n >= -32768) return Variant::OfInteger(static_cast<long long>(n));
  if ((v.type == Variant::Int || v.type == Variant::Lng) && n >= INT32_MIN) return Variant::OfLong(static_cast<long long>(n));
  return Variant::OfDouble(n);
}

// Reads one game file into a staging copy of the game; nothing of the real
// game changes until Commit, so a failed load leaves the loaded game whole.
class GameFileLoad {
 public:
  GameFileLoad(Game& game, const std::string& rawPath, MapLayout& layout)
      : game_(game), staged_(game.platform), rawPath_(rawPath), layout_(layout) {
    // Copy the record without the old map, which the load replaces anyway.
    TileMapArray oldMap = std::move(game.g.tileMap);
    game.g.tileMap = TileMapArray();
    staged_.g = game.g;
    game.g.tileMap = std::move(oldMap);
    staged_.picture4 = game.picture4;
  }

  void Run() {
    TakePath();
    OpenFile();
    ReadHeader();
    ReadMap();
    ReadExtension();
    SizeCanvas();
    LoadSheet();
    RaiseStartFailure();
    WidenStrip();
  }

  void Commit() {
    bool hadGame = game_.g.gameLoaded != 0;
    game_.g = std::move(staged_.g);
    game_.picture1.fillColour = game_.g.palette[6];
    game_.picture2 = std::move(staged_.picture2);
    game_.picture3 = std::move(staged_.picture3);
    game_.picture4 = std::move(staged_.picture4);
    std::optional<LoadFailure> tuneFailure;
    try {
      OpenTune(hadGame);
    } catch (const RuntimeFailure& e) {
      tuneFailure = LoadFailure{.number = e.number, .description = e.description, .where = bgmFile_,
                                .step = LoadStep::Tune, .subject = tunePath_, .line = layout_.header[11].line,
                                .col = layout_.header[11].col, .reason = e.reason};
    }
    game_.platform.SetCaption(game_.g.gameTitle);
    game_.g.menuCursor = 0;
    game_.g.gameLoaded = 1;
    if (tuneFailure) throw *tuneFailure;
  }

 private:
  std::string AtLine(size_t line) const { return fileName_ + ", line " + std::to_string(line); }
  Files& files() { return game_.platform.files(); }

  // The failure of `step`, reported at `where`, pointing the author at `place`.
  LoadFailure Failure(int number, const std::string& where, LoadStep step, FilePlace place = {}) const {
    return LoadFailure{.number = number, .description = FailureDescription(number), .where = where, .step = step,
                       .item = item_,
                       .subject = step == LoadStep::GameFile ? path_ : step == LoadStep::Path ? rawPath_ : "", .count = 0, .line = place.line, .col = place.col, .reason = {}};
  }
  // Runs one step; a failure in it is reported at `where`.
  template <class F>
  void Step(const std::string& where, LoadStep kind, FilePlace place, F&& step) {
    try {
      step();
    } catch (const RuntimeFailure& e) {
      LoadFailure f = Failure(e.number, WhereWith(where, e), kind, place);
      f.description = e.description;
      f.reason = e.reason;
      throw f;
    } catch (const std::bad_alloc&) {
      throw Failure(kErrOutOfMemory, where, kind, place);
    }
  }
  // A reading step: a failure is reported at the line being read.
  template <class F>
  void Reading(LoadStep kind, F&& step) {
    try {
      step();
    } catch (const RuntimeFailure& e) {
      size_t line = reader_->LineNumber();
      LoadFailure f = Failure(e.number, WhereWith(AtLine(line), e), kind, {line, 1});
      f.description = e.description;
      throw f;
    } catch (const std::bad_alloc&) {
      size_t line = reader_->LineNumber();
      throw Failure(kErrOutOfMemory, AtLine(line), kind, {line, 1});
    }
  }

  // Where the next item begins: its line and its character column, blanks
  // skipped. Items come in file order, so the text is walked once.
  FilePlace NextPlace() {
    const size_t rest = reader_->Rest().size();
    size_t at = text_.size() - rest;
    while (at < text_.size() && text_[at] == ' ') ++at;
    for (; placeOffset_ < at; ++placeOffset_) {
      char c = text_[placeOffset_];
      if (c == '\n' || (c == '\r' && (placeOffset_ + 1 >= text_.size() || text_[placeOffset_ + 1] != '\n'))) {
        ++placeLine_;
        lineStart_ = placeOffset_ + 1;
      }
    }
    size_t col = 1;
    for (size_t i = lineStart_; i < at; ++i) col += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
    return {placeLine_, col};
  }

  void TakePath() {
    Step(rawPath_, LoadStep::Path, {}, [&] {
      path_ = rawPath_;
      if (!path_.empty() && path_[0] == '"') {
        if (path_.size() < 2) Fail(kErrInvalidCall);
        path_ = path_.substr(1, path_.size() - 2);
      }
      // A relative path is taken from the current folder, so "quorvelin mygame.qvg" works.
      if (!path_.empty() && path_[0] != '/') path_ = files().AbsolutePath(path_);
      path_ = ResolveGamePath(files(), path_);
      // An archive named alone plays the first game file inside it.
      if (IsArchiveName(FileNameOf(path_)) && files().IsFolder(path_)) {
        std::string first = FirstGameFileIn(files(), path_);
        if (first.empty()) Fail(kErrFileNotFound);
        path_ = first;
      }
      // The final character is never taken as the separator.
      size_t cut = path_.size() < 2 ? std::string::npos : path_.rfind('/', path_.size() - 2);
      if (cut == std::string::npos) Fail(kErrInvalidCall);
      staged_.g.gameFolder = path_.substr(0, cut + 1);
      layout_.gameFile = path_;
    });
    fileName_ = FileNameOf(path_);
    // A path that ends in '/' is named by its last part, so its message says what it names.
    if (fileName_.empty() && !staged_.g.gameFolder.empty()) fileName_ = path_.substr(staged_.g.gameFolder.size());
  }

  void OpenFile() {
    Step(fileName_, LoadStep::GameFile, {}, [&] {
      // Each piece is scanned as it arrives, while the processor's cache
      // still holds it, so the text is walked only once here.
      TextScan scan;
      std::string bytes;
      auto scanPiece = [&scan](const char* piece, size_t n) { scan.Add(piece, n); };
      int failure = files().ReadFile(path_, kMaxGameFileBytes, bytes, scanPiece);
      if (failure) FailRead(files(), path_, failure, "is over " + Megabytes(kMaxGameFileBytes) + ", the limit for a game file");
      reader_.emplace(std::move(bytes), scan);
      text_ = reader_->Rest();
    });  // the file is closed here, whatever happens next
  }

  void ReadHeader() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    // Each item is read after its place is noted, so a failure names the item it hit.
    std::string_view itemStart;
    auto item = [&](int number) -> ItemReader& {
      item_ = number;
      itemStart = in.Rest();
      layout_.header[number - 1] = NextPlace();
      return in;
    };
    std::string_view rowsText, colsText;
    auto textOf = [&](std::string_view before) { return before.substr(0, before.size() - in.Rest().size()); };
    try {
      g.gameTitle = item(1).ReadText();
      item(2).ReadText();  // the note is read and not kept
      tilesetFile_ = item(3).ReadText();
      g.timeLimit = item(4).ReadInteger();
      g.walkPeriod = item(5).ReadInteger();
      std::string_view before = in.Rest();
      rows_ = item(6).ReadVariant();
      rowsText = textOf(before);
      rowsLine_ = in.LineNumber();
      before = in.Rest();
      cols_ = item(7).ReadInteger();
      colsText = textOf(before);
      colsLine_ = in.LineNumber();
      g.jumpSound = item(8).ReadText();
      g.stompSound = item(9).ReadText();
      g.clearSound = item(10).ReadText();
      g.missSound = item(11).ReadText();
      bgmFile_ = item(12).ReadText();
    } catch (const RuntimeFailure& e) {
      LoadFailure f = Failure(e.number, AtLine(in.LineNumber()), LoadStep::HeaderItem, layout_.header[item_ - 1]);
      f.description = e.description;
      // A missing item belongs on the last line the header has; the file has no line for it.
      if (e.number == kErrInputPastEnd) f.line = std::max<size_t>(1, placeLine_ - (lineStart_ == text_.size()));
      f.subject = TrimItem(itemStart.substr(0, std::min(itemStart.find_first_of(",\r\n"), itemStart.size())));
      throw f;
    }
    layout_.tilesetFile = tilesetFile_;
    layout_.tuneFile = bgmFile_;
    rowsText_ = TrimItem(rowsText);
    colsText_ = TrimItem(colsText);
    Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[5], [&] { g.mapLastRow = LessOne(rows_); });
    Step(AtLine(colsLine_), LoadStep::ColumnCount, layout_.header[6], [&] { g.mapLastCol = cols_ - 1; });
  }

  // An item as the author wrote it, without its delimiter, blanks and quotes.
  static std::string TrimItem(std::string_view text) {
    while (!text.empty() && (text.back() == ',' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return std::string(text.substr(0, 40));
  }

  LoadFailure CountFailure(int number, LoadStep step, size_t line, int item, long long count) const {
    LoadFailure f = Failure(number, AtLine(line), step, layout_.header[item - 1]);
    f.item = item;
    f.count = count;
    f.subject = item == 6 ? rowsText_ : colsText_;
    return f;
  }

  void ReadMap() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    double lastRow = g.mapLastRow.number;
    long long rowCount = 0;
    Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[5],
         [&] { rowCount = static_cast<long long>(Long(lastRow)) + 1; });
    long long colCount = g.mapLastCol + 1;
    if (rowCount < 1) throw CountFailure(kErrSubscript, LoadStep::RowCount, rowsLine_, 6, rowCount);
    if (colCount < 1) throw CountFailure(kErrSubscript, LoadStep::ColumnCount, colsLine_, 7, colCount);

    // The map loops run from row 0 while row <= mapLastRow.
    lineRows_ = lastRow < 0 ? 0 : static_cast<long long>(std::floor(lastRow)) + 1;
    // Memory follows the file: a map claiming more rows than lines remain
    // ends where reading its lines would end, before anything is allocated.
    if (static_cast<double>(lineRows_) > static_cast<double>(in.CountLinesLeft())) {
      LoadFailure f = Failure(kErrInputPastEnd, AtLine(in.LineNumberAtEnd()), LoadStep::MapLines,
                              {in.LineNumberAtEnd() - 1, 1});
      f.count = lineRows_;
      f.item = static_cast<int>(std::min<size_t>(in.CountLinesLeft(), INT32_MAX));  // the map lines there are
      throw f;
    }
    // A map too wide for the canvas fails when the canvas is sized; its
    // cells are read past but not kept.
    keepCells_ = g.mapLastCol * kTileSize + kTileSize + kCanvasFrame <= 32767;
    // Lines of a few bytes can claim a map of gigabytes: its cells are
    // counted before they take memory.
    if (keepCells_ && rowCount * colCount > kMaxMapCells) {
      LoadFailure f = Failure(kErrOutOfMemory,
                              AtLine(rowsLine_) + ": " + std::to_string(rowCount) + " x " + std::to_string(colCount) +
                                  " cells, over the limit of " + std::to_string(kMaxMapCells),
                              LoadStep::RowCount, layout_.header[5]);
      f.count = rowCount;
      throw f;
    }
    // The rows read below are written whole; only those past the lines are set here.
    if (keepCells_) {
      Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[5], [&] {
        g.tileMap.RedimUnset(rowCount, colCount);
        staged_.picture2.SetCellsUnset(static_cast<int>(rowCount), static_cast<int>(colCount));
      });
      ClearRowsFrom(lineRows_);
    }
    ClearStarts(staged_.g);

    // Cells are drawn and starts recorded as they are read, in one pass; a
    // failing start is reported only where the drawing step would meet it.
    layout_.firstMapLine = in.LineNumber() + 1;
    Reading(LoadStep::MapLines, [&] {
      for (long long row = 0; row < lineRows_; ++row) {
        if (!keepCells_) {
          in.ReadLineView();
          if (row == 0) firstMapLine_ = in.LineNumber();
          continue;
        }
        // The whole row at once; only a row with start cells is looked at again.
        Integer* codes = g.tileMap.Row(row);
        MapCanvas& canvas = staged_.picture2;
        int8_t* tiles = &canvas.tiles[static_cast<size_t>(row) * canvas.cols];
        const int count = static_cast<int>(colCount);
        // In ASCII text, runs of digit cells are read straight from the file, and
        // the line's end is looked for only after them: they hold none.
        bool start = false;
        int ahead = in.IsAsciiText() && !in.AtEnd() ? ReadDigitCellsAhead(in.Rest(), count, codes, tiles, start) : 0;
        std::string_view line = in.ReadLineViewPast(2 * static_cast<size_t>(ahead));
        if (row == 0) firstMapLine_ = in.LineNumber();
        std::string narrow;
        if (!in.IsAsciiText()) line = narrow = NarrowToPositions(line);
        start |= ReadCellRow(line, count, codes, tiles, ahead);
        if (!start) continue;
        for (int col = 0; col < colCount; ++col) NoteStart(codes[col], row, col);
      }
    });
  }

  // A map whose row count rounds up has a last row that no line fills.
  void ClearRowsFrom(long long firstRow) {
    TileMapArray& map = staged_.g.tileMap;
    MapCanvas& canvas = staged_.picture2;
    for (long long row = firstRow; row < map.rows(); ++row) {
      std::fill_n(map.Row(row), map.cols(), Integer(0));
      std::fill_n(&canvas.tiles[static_cast<size_t>(row) * canvas.cols], canvas.cols, MapCanvas::kNoTile);
    }
  }

  void NoteStart(int code, long long row, int col) {
    if (startFailure_ || code == kTileEmpty) return;
    try {
      RecordStart(staged_.g, code, row, col);
    } catch (const RuntimeFailure& e) {
      size_t line = firstMapLine_ + static_cast<size_t>(row);
      startFailure_ = Failure(e.number, AtLine(line), LoadStep::StartCells, {line, 2 * static_cast<size_t>(col) + 1});
      startFailure_->description = e.description;
      startFailure_->item = code;
      startFailure_->count = row;
    }
  }

  void ReadExtension() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    bool hasExtension = false;
    Reading(LoadStep::Extension, [&] {
      if (!in.AtEnd()) hasExtension = in.ReadLine() == kExtensionMarker;
      if (!hasExtension) return;
      layout_.hasExtension = true;
      // Places are counted on from the line after the marker; the map lines are not walked again.
      placeOffset_ = lineStart_ = text_.size() - in.Rest().size();
      placeLine_ = in.LineNumber() + 1;
      layout_.customFlag = NextPlace();
      Integer customFlag = in.ReadInteger();
      layout_.customFlagValue = customFlag;
      layout_.menuStyle = NextPlace();
      g.menuStyle = in.ReadInteger();
      if (customFlag == 1) {
        for (Colour& colour : g.palette) {
          Byte red = in.ReadByte();
          Byte green = in.ReadByte();
          Byte blue = in.ReadByte();
          colour = RGB(red, green, blue);
        }
        g.maxRunSpeed = in.ReadInteger();
        g.maxFallSpeed = in.ReadInteger();
        g.jumpSpeed = in.ReadInteger();
        g.stompBounce = in.ReadInteger();
        layout_.cursorSound = NextPlace();
        g.cursorSound = in.ReadText();
        layout_.decideSound = NextPlace();
        g.decideSound = in.ReadText();
      }
      if (g.menuStyle == 2) {
        if (in.ReadText() != kSkinKeyword) {
          g.menuStyle = 0;
          return;
        }
        for (int slot = 0; slot < kSkinSlots; ++slot) {
          SkinRect& r = g.skinRects[slot];
          layout_.skinRects[slot] = NextPlace();
          for (Integer* item : {&r.srcX, &r.srcY, &r.dstX, &r.dstY, &r.width, &r.height}) *item = in.ReadInteger();
        }
      }
    });
    if (hasExtension) return;
    SetDefaultPalette(g);
    g.maxRunSpeed = kDefaultMaxRunSpeed;
    g.maxFallSpeed = kDefaultMaxFallSpeed;
    g.jumpSpeed = kDefaultJumpSpeed;
    g.stompBounce = kDefaultStompBounce;
    g.menuStyle = 0;
    g.cursorSound.clear();
    g.decideSound.clear();
  }

  void SizeCanvas() {
    GameGlobals& g = staged_.g;
    MapCanvas& canvas = staged_.picture2;
    // The width in 16-bit arithmetic: more than 1023 columns overflow here.
    try {
      canvas.outerWidth = g.mapLastCol * kTileSize + kTileSize + kCanvasFrame;
    } catch (const RuntimeFailure& e) {
      LoadFailure f = Failure(e.number, AtLine(colsLine_), LoadStep::ColumnLimit, layout_.header[6]);
      f.description = e.description;
      f.count = cols_;
      throw f;
    }
    Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[5], [&] {
      double height = (g.mapLastRow.number + 1) * kTileSize + kCanvasFrame;
      canvas.outerHeight = height;
    });
  }

  void LoadSheet() {
    // No name names no picture (the folder it would read is no file of the game).
    if (tilesetFile_.empty()) throw Failure(kErrFileNotFound, fileName_, LoadStep::Tileset, layout_.header[2]);
    std::string sheet = ResolveGamePath(files(), staged_.g.gameFolder + tilesetFile_);
    try {
      game_.platform.LoadPicture(sheet, staged_.picture3);
    } catch (const RuntimeFailure& e) {
      LoadFailure f = Failure(e.number, WhereWith(tilesetFile_, e), LoadStep::Tileset, layout_.header[2]);
      f.description = e.description;
      f.reason = e.reason;
      f.subject = sheet;
      throw f;
    } catch (const std::bad_alloc&) {
      LoadFailure f = Failure(kErrOutOfMemory, tilesetFile_, LoadStep::Tileset, layout_.header[2]);
      f.subject = sheet;
      throw f;
    }
  }

  void RaiseStartFailure() {
    if (startFailure_) throw *startFailure_;
  }

  // The strip's drawing area becomes 64x32: the built-in tile stays at x 0,
  // the sheet's tile 11 goes to x 32.
  void WidenStrip() {
    Surface strip(2 * kTileSize, kTileSize);
    Blit(strip, 0, 0, kTileSize, kTileSize, staged_.picture4, 0, 0);
    Blit(strip, kTileSize, 0, kTileSize, kTileSize, staged_.picture3, kStripSheetX, 0);
    staged_.picture4 = std::move(strip);
  }

  void OpenTune(bool hadGame) {
    GameGlobals& g = game_.g;
    if (bgmFile_.empty() || LowerAscii(bgmFile_) == kNoTune) {
      g.bgmLoaded = 0;  // Kept: the previous tune, if any, stays open and unplayed
      return;
    }
    std::string tune = ResolveGamePath(files(), g.gameFolder + bgmFile_);
    tunePath_ = tune;
    if (hadGame) CloseBgm(game_);
    g.bgmLoaded = -1;
    OpenBgm(game_, tune);
  }

  Game& game_;
  Game staged_;
  std::string rawPath_;
  MapLayout& layout_;
  std::string_view text_;  // the whole text the reader holds
  size_t placeOffset_ = 0, placeLine_ = 1, lineStart_ = 0;  // how far NextPlace has counted lines
  int item_ = 0;  // the header item being read
  std::string rowsText_, colsText_, tunePath_;
  std::string path_;
  std::string fileName_;
  std::optional<ItemReader> reader_;
  std::string tilesetFile_;
  std::string bgmFile_;
  Variant rows_;
  Integer cols_ = 0;
  size_t rowsLine_ = 0, colsLine_ = 0, firstMapLine_ = 0;
  long long lineRows_ = 0;
  bool keepCells_ = true;
  std::optional<LoadFailure> startFailure_;  // the first start cell that did not fit
};

void ShowLoadFailure(Game& game, const LoadFailure& f, LoadOrigin origin) {
  if (f.number == kNoMessageFailure) return;
  // The first line is the message as it always was; a second line says what to fix.
  std::string text = LoadFailureText(f);
  std::string advice = LoadFailureAdvice(f, origin);
  if (!advice.empty()) text += "\n" + advice;
  game.platform.ShowMessage(text, "エラー", MessageIcon::Warning);
}

constexpr const char* kHeaderItemNames[MapLayout::kHeaderItems] = {
    "the title",       "the note",       "the tileset file", "the time limit", "the walk period", "the number of rows",
    "the number of columns", "the jump sound", "the stomp sound", "the clear sound", "the miss sound", "the tune"};
constexpr const char* kHeaderList =
    "A game file begins with twelve header items: title, note, tileset, time limit, walk period, rows, columns, "
    "jump, stomp, clear and miss sounds, tune; the map lines follow.";

std::string HeaderItemName(int item) {
  if (item < 1 || item > MapLayout::kHeaderItems) return "a header item";
  return "header item " + std::to_string(item) + " (" + kHeaderItemNames[item - 1] + ")";
}

bool HasDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// `what` names the file in lower case, e.g. "the tileset picture".
std::string FileAdvice(const LoadFailure& f, const std::string& what) {
  switch (f.number) {
    case kErrFileNotFound: return Capitalised(what) + " was not found: " + f.subject + ".";
    case kErrPathNotFound: return "The folder of " + what + " does not exist: " + f.subject + ".";
    case kErrPathFileAccess: return Capitalised(what) + " must be a plain file: " + f.subject + ".";
    case kErrPermissionDenied: return Capitalised(what) + " may not be read: " + f.subject + ".";
    case kErrInvalidPicture:
      return Capitalised(what) + " is not a picture the player can load (BMP, PNG, GIF or JPEG, at most 8192 pixels a "
             "side): " + f.subject + ".";
    default: return Capitalised(what) + " could not be read: " + f.subject + ".";
  }
}

std::string CountAdvice(const LoadFailure& f, const char* what) {
  std::string item = HeaderItemName(f.item);
  if (!HasDigit(f.subject))
    return std::string("This is not a game file: ") + item + " is \"" + f.subject + "\" where a number belongs. " +
           kHeaderList;
  if (f.number == kErrSubscript)
    return std::string("A map needs at least 1 ") + what + ": " + item + " gives " + std::to_string(f.count) + ".";
  return Capitalised(item) + " is too large.";
}

}  // namespace

std::string LoadFailureText(const LoadFailure& f) {
  std::string text = NumberText(f.number) + " ： " + f.description;
  if (!f.where.empty()) text += " (" + f.where + ")";
  return text;
}

std::string LoadFailureAdvice(const LoadFailure& f, LoadOrigin origin) {
  if (!f.reason.empty()) return "It cannot be read from its archive: " + f.reason + ".";
  if (f.number == kErrOutOfMemory && f.step == LoadStep::Tileset)
    return "There was not enough memory for the tileset: " + f.subject + ".";
  if (f.number == kErrOutOfMemory)
    return "The game is larger than the player takes: a game file of at most " + Megabytes(kMaxGameFileBytes) +
           ", a map of at most " + std::to_string(kMaxMapCells) + " cells (16400 rows of 1023 columns).";
  switch (f.step) {
    case LoadStep::Path: return "Give the game file's path with the folder it lies in.";
    case LoadStep::GameFile: {
      std::string advice = FileAdvice(f, "the game file");
      if (origin == LoadOrigin::Configuration)
        advice += " The configuration's start game is taken relative to the program's system/ folder.";
      return advice;
    }
    case LoadStep::HeaderItem:
      if (f.number == kErrInputPastEnd)
        return "The file ends before " + HeaderItemName(f.item) + ": add the missing items to the header. " +
               kHeaderList;
      if (f.number == kErrOverflow)
        return Capitalised(HeaderItemName(f.item)) + " is \"" + f.subject +
               "\": it must be a whole number from -32768 to 32767.";
      return "";
    case LoadStep::RowCount: return CountAdvice(f, "row");
    case LoadStep::ColumnCount: return CountAdvice(f, "column");
    case LoadStep::ColumnLimit:
      return "A map has at most 1023 columns: header item 7 gives " + std::to_string(f.count) +
             ". Make the map narrower.";
    case LoadStep::MapLines:
      return "The header gives " + std::to_string(f.count) + " map rows, but only " + std::to_string(f.item) +
             " lines follow it: add the missing map lines or lower the number of rows (header item 6).";
    case LoadStep::StartCells:
      if (f.number == kErrOverflow)
        return "Player and bouncer start cells (01, 04) must lie in the first 1024 map rows: this one is in row " +
               std::to_string(f.count + 1) + ".";
      if (f.item == kTileBouncerStart) return "A map holds at most 50 bouncers (04): this is the 51st.";
      return "A map holds at most 100 walkers (05): this is the 101st.";
    case LoadStep::Extension:
      if (f.number == kErrInputPastEnd)
        return "The file ends inside the extension block that the line \"16\" begins: add its missing items, or "
               "remove the block.";
      if (f.number == kErrOverflow)
        return "An item of the extension block is out of range: colours go from 0 to 255, the other numbers from "
               "-32768 to 32767.";
      return "";
    case LoadStep::Tileset: return FileAdvice(f, "the tileset");
    case LoadStep::Tune: return FileAdvice(f, "the tune");
  }
  return "";
}

void LoadGameFile(Game& game, const std::string& path, LoadOrigin origin) {
  std::string gameFilePath = path.empty() ? AskGameFile(game) : path;
  if (gameFilePath.empty()) return;  // a cancelled dialog changes nothing
  MapLayout layout;
  if (std::optional<LoadFailure> f = LoadGameFileQuietly(game, gameFilePath, layout)) ShowLoadFailure(game, *f, origin);
}

std::optional<LoadFailure> LoadGameFileQuietly(Game& game, const std::string& path, MapLayout& layout) {
  try {
    GameFileLoad load(game, path, layout);
    load.Run();
    load.Commit();
  } catch (const LoadFailure& f) {
    return f;
  } catch (const RuntimeFailure& e) {
    LoadFailure f;
    f.number = e.number;
    f.description = e.description;
    f.where = WhereWith(FileNameOf(path), e);
    return f;
  } catch (const std::bad_alloc&) {
    return OutOfMemoryAt(FileNameOf(path));
  }
  return std::nullopt;
}

std::string AskGameFile(Game& game) {
  // The dialog opens where the last game came from, or on the sample games before any was loaded.
  const std::string& last = game.g.gameFolder;
  std::string start = last.empty() ? game.platform.SampleGamesFolder() : last.substr(0, last.size() - 1);
  // The archives' filter comes second: games can be played from what was downloaded.
  return game.platform.AskOpenFile("ゲームを開く", "Quorvelinゲーム(*.qvg)", "*.qvg", start, "ゲームの書庫 (*.zip;*.lzh)",
                                   "*.zip;*.lzh;*.lha");
}

}  // namespace qv
