#include "data/game_file.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "audio/sound.h"
#include "core/rules.h"
#include "core/file_names.h"
#include "data/item_text.h"
#include "data/map_cells.h"
#include "data/map_starts.h"
#include "gfx/drawing.h"

namespace qv {

namespace {

constexpr const char* kExtensionMarker = "16";
constexpr const char* kSkinKeyword = "Skin";
constexpr const char* kOpenTitle = "ゲームを開く";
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

// A Variant number less one, keeping its type while the value fits it.
Variant LessOne(const Variant& v) {
  double n = v.number - 1;
  if (v.type == Variant::Int && n >= -32768) return Variant::OfInteger(static_cast<long long>(n));
  if ((v.type == Variant::Int || v.type == Variant::Lng) && n >= INT32_MIN) return Variant::OfLong(static_cast<long long>(n));
  return Variant::OfDouble(n);
}

// Differs #3: reads one game file into a staging copy of the game; nothing of the real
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
    game_.picture1.fillColour = game_.g.palette[kColourBackground];
    game_.picture2 = std::move(staged_.picture2);
    game_.picture3 = std::move(staged_.picture3);
    game_.picture4 = std::move(staged_.picture4);
    std::optional<LoadFailure> tuneFailure;
    try {
      OpenTune(hadGame);
    } catch (const RuntimeFailure& e) {
      tuneFailure = LoadFailure{.number = e.number, .description = e.description, .where = bgmFile_,
                                .step = LoadStep::Tune, .subject = tunePath_, .line = layout_.header[kItemTune].line,
                                .col = layout_.header[kItemTune].col, .reason = e.reason};
    }
    game_.platform.window.SetCaption(game_.g.gameTitle);
    game_.g.menuCursor = 0;
    game_.g.gameLoaded = 1;
    if (tuneFailure) throw *tuneFailure;
  }

 private:
  std::string AtLine(size_t line) const { return fileName_ + ", line " + std::to_string(line); }
  Files& files() { return game_.platform.files; }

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
  FilePlace NextPlace() { return places_->At(reader_->NextItemStart()); }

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
      if (failure) FailRead(files(), path_, failure, "is over " + MegabytesText(kMaxGameFileBytes) + ", the limit for a game file");
      reader_.emplace(std::move(bytes), scan);
      text_ = reader_->Text();
      places_.emplace(text_);
    });  // the file is closed here, whatever happens next
  }

  void ReadHeader() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    // Each item is read after its place is noted, so a failure names the item it hit.
    std::string_view itemStart;
    auto item = [&](HeaderItem which) -> ItemReader& {
      item_ = HeaderItemOf(which).number;
      itemStart = in.Rest();
      layout_.header[which] = NextPlace();
      return in;
    };
    std::string_view rowsText, colsText;
    auto textOf = [&](std::string_view before) { return before.substr(0, before.size() - in.Rest().size()); };
    try {
      g.gameTitle = item(kItemTitle).ReadText();
      item(kItemNote).ReadText();  // the note is read and not kept
      tilesetFile_ = item(kItemTileset).ReadText();
      g.timeLimit = item(kItemTimeLimit).ReadInteger();
      g.walkPeriod = item(kItemWalkPeriod).ReadInteger();
      std::string_view before = in.Rest();
      rows_ = item(kItemRows).ReadVariant();
      rowsText = textOf(before);
      rowsLine_ = in.LineNumber();
      before = in.Rest();
      cols_ = item(kItemCols).ReadInteger();
      colsText = textOf(before);
      colsLine_ = in.LineNumber();
      g.jumpSound = item(kItemJumpSound).ReadText();
      g.stompSound = item(kItemStompSound).ReadText();
      g.clearSound = item(kItemClearSound).ReadText();
      g.missSound = item(kItemMissSound).ReadText();
      bgmFile_ = item(kItemTune).ReadText();
    } catch (const RuntimeFailure& e) {
      LoadFailure f = Failure(e.number, AtLine(in.LineNumber()), LoadStep::HeaderItem, layout_.header[item_ - 1]);
      f.description = e.description;
      // A missing item belongs on the last line the header has; the file has no line for it.
      const FilePlace end = layout_.header[item_ - 1];
      const bool endsLine = !text_.empty() && (text_.back() == '\n' || text_.back() == '\r');
      if (e.number == kErrInputPastEnd) f.line = std::max<size_t>(1, end.line - (end.col == 1 && endsLine));
      f.subject = TrimItem(itemStart.substr(0, std::min(itemStart.find_first_of(",\r\n"), itemStart.size())));
      throw f;
    }
    layout_.tilesetFile = tilesetFile_;
    layout_.tuneFile = bgmFile_;
    rowsText_ = TrimItem(rowsText);
    colsText_ = TrimItem(colsText);
    Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[kItemRows], [&] { g.mapLastRow = LessOne(rows_); });
    Step(AtLine(colsLine_), LoadStep::ColumnCount, layout_.header[kItemCols], [&] { g.mapLastCol = cols_ - 1; });
  }

  // An item as the author wrote it, without its delimiter, blanks and quotes.
  static std::string TrimItem(std::string_view text) {
    while (!text.empty() && (text.back() == ',' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return std::string(text.substr(0, 40));
  }

  LoadFailure CountFailure(int number, LoadStep step, size_t line, HeaderItem which, long long count) const {
    const int item = HeaderItemOf(which).number;
    LoadFailure f = Failure(number, AtLine(line), step, layout_.header[which]);
    f.item = item;
    f.count = count;
    f.subject = which == kItemRows ? rowsText_ : colsText_;
    return f;
  }

  void ReadMap() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    double lastRow = g.mapLastRow.number;
    long long rowCount = 0;
    Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[kItemRows],
         [&] { rowCount = static_cast<long long>(Long(lastRow)) + 1; });
    long long colCount = g.mapLastCol + 1;
    if (rowCount < 1) throw CountFailure(kErrSubscript, LoadStep::RowCount, rowsLine_, kItemRows, rowCount);
    if (colCount < 1) throw CountFailure(kErrSubscript, LoadStep::ColumnCount, colsLine_, kItemCols, colCount);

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
                              LoadStep::RowCount, layout_.header[kItemRows]);
      f.count = rowCount;
      throw f;
    }
    if (keepCells_)
      Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[kItemRows],
           [&] { SizeMap(g, staged_.picture2, rowCount, static_cast<int>(colCount)); });

    // Cells are drawn and starts recorded as they are read, in one pass; a
    // failing start is reported only where the drawing step would meet it.
    layout_.firstMapLine = in.LineNumber() + 1;
    Reading(LoadStep::MapLines, [&] {
      if (!keepCells_) {
        ClearStarts(g);
        for (long long row = 0; row < lineRows_; ++row) {
          in.ReadLineView();
          if (row == 0) firstMapLine_ = in.LineNumber();
        }
        return;
      }
      const int count = static_cast<int>(colCount);
      auto readRow = [&](long long row, Integer* codes, int8_t* tiles) {
        // In ASCII text, runs of digit cells are read straight from the file, and
        // the line's end is looked for only after them: they hold none.
        bool start = false;
        int ahead = in.IsAsciiText() && !in.AtEnd() ? ReadDigitCellsAhead(in.Rest(), count, codes, tiles, start) : 0;
        std::string_view line = in.ReadLineViewPast(2 * static_cast<size_t>(ahead));
        if (row == 0) firstMapLine_ = in.LineNumber();
        std::string narrow;
        if (!in.IsAsciiText()) line = narrow = NarrowToPositions(line);
        return ReadCellRow(line, count, codes, tiles, ahead) || start;
      };
      if (std::optional<StartCellFailure> failed =
              InstallMap(g, staged_.picture2, rowCount, count, lineRows_, readRow)) {
        size_t line = firstMapLine_ + static_cast<size_t>(failed->row);
        startFailure_ = Failure(failed->failure.number, AtLine(line), LoadStep::StartCells,
                                {line, 2 * static_cast<size_t>(failed->col) + 1});
        startFailure_->description = failed->failure.description;
        startFailure_->item = failed->code;
        startFailure_->count = failed->row;
      }
    });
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
      places_.emplace(text_, false, text_.size() - in.Rest().size(), in.LineNumber() + 1);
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
      LoadFailure f = Failure(e.number, AtLine(colsLine_), LoadStep::ColumnLimit, layout_.header[kItemCols]);
      f.description = e.description;
      f.count = cols_;
      throw f;
    }
    Step(AtLine(rowsLine_), LoadStep::RowCount, layout_.header[kItemRows], [&] {
      double height = (g.mapLastRow.number + 1) * kTileSize + kCanvasFrame;
      canvas.outerHeight = height;
    });
  }

  void LoadSheet() {
    // No name names no picture (the folder it would read is no file of the game).
    if (tilesetFile_.empty()) throw Failure(kErrFileNotFound, fileName_, LoadStep::Tileset, layout_.header[kItemTileset]);
    std::string sheet = ResolveGamePath(files(), staged_.g.gameFolder + tilesetFile_);
    try {
      game_.platform.pictures.LoadPicture(sheet, staged_.picture3);
    } catch (const RuntimeFailure& e) {
      LoadFailure f = Failure(e.number, WhereWith(tilesetFile_, e), LoadStep::Tileset, layout_.header[kItemTileset]);
      f.description = e.description;
      f.reason = e.reason;
      f.subject = sheet;
      throw f;
    } catch (const std::bad_alloc&) {
      LoadFailure f = Failure(kErrOutOfMemory, tilesetFile_, LoadStep::Tileset, layout_.header[kItemTileset]);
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
    if (bgmFile_.empty() || LowerAscii(bgmFile_) == kNoTuneName) {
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
  std::optional<PlaceCounter> places_;  // how far NextPlace has counted lines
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
  game.platform.dialogs.ShowMessage(text, "エラー", MessageIcon::Warning);
}

}  // namespace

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
  Dialogs& dialogs = game.platform.dialogs;
  Files& files = game.platform.files;
  // Differs #16: the dialog opens where the last game came from, or on the sample games before any was loaded.
  const std::string& last = game.g.gameFolder;
  std::string start = last.empty() ? game.platform.host.SampleGamesFolder() : last.substr(0, last.size() - 1);
  const char* const games[] = {"Quorvelinゲーム(*.qvg)", "*.qvg"};
  const char* const archives[] = {"ゲームの書庫 (*.zip;*.lzh)", "*.zip;*.lzh;*.lha"};
  std::string path;
  // A game from an archive: the dialog opens beside the archive, its filter first and chosen.
  if (std::string archive = ArchiveHolding(files, start); !archive.empty()) {
    path = dialogs.AskOpenFile(kOpenTitle, archives[0], archives[1], archive.substr(0, archive.rfind('/')), games[0],
                               games[1]);
  } else {
    // The archives' filter comes second: games can be played from what was downloaded.
    path = dialogs.AskOpenFile(kOpenTitle, games[0], games[1], start, archives[0], archives[1]);
  }
  if (path.empty() || !IsArchiveName(FileNameOf(path)) || !files.IsFolder(path)) return path;
  // An archive of several games asks which one; the dialog cannot look inside it.
  std::vector<std::string> inside = GameFilesIn(files, path);
  if (inside.size() < 2) return path;
  std::string chosen = dialogs.AskChoice("ゲームを選ぶ", "この書庫にはゲームがいくつもあります。遊ぶゲームを選んでください。", inside);
  if (std::find(inside.begin(), inside.end(), chosen) == inside.end()) return {};  // cancelled: nothing is loaded
  return path + "/" + chosen;
}

}  // namespace qv
