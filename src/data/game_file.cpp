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
constexpr int kCanvasFrame = 4;          // the canvas's outer size adds a 2-pixel frame on each side
constexpr int kNoMessageFailure = 32755; // the dialog's own cancel: no message

struct LoadFailure {
  int number;
  std::string description;
  std::string where;
};

// Where a failure happened, with what was wrong with the file when the failure says so.
std::string WhereWith(const std::string& where, const RuntimeFailure& e) {
  return e.detail.empty() ? where : where + " " + e.detail;
}

// An allocation that failed is the load's failure 7, like any other: the
// program goes on with the game loaded before.
LoadFailure OutOfMemoryAt(const std::string& where) {
  return LoadFailure{kErrOutOfMemory, FailureDescription(kErrOutOfMemory), where};
}

// "64 MB" for the limits in messages.
std::string Megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// One character per cell position: non-ASCII characters stand as a byte that
// cannot be part of a number, so positions count characters, not bytes.
std::string NarrowToPositions(std::string_view line) {
  std::string narrow;
  narrow.reserve(line.size());
  for (unsigned char c : line) {
    if (c < 0x80) narrow += static_cast<char>(c);
    else if (c >= 0xC0) narrow += '\x01';  // the lead byte of a sequence; its continuation bytes are dropped
  }
  return narrow;
}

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
  GameFileLoad(Game& game, const std::string& rawPath) : game_(game), staged_(game.platform), rawPath_(rawPath) {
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
      tuneFailure = LoadFailure{e.number, e.description, bgmFile_};
    }
    game_.platform.SetCaption(game_.g.gameTitle);
    game_.g.menuCursor = 0;
    game_.g.gameLoaded = 1;
    if (tuneFailure) throw *tuneFailure;
  }

 private:
  std::string AtLine(size_t line) const { return fileName_ + ", line " + std::to_string(line); }
  Files& files() { return game_.platform.files(); }

  // Runs one step; a failure in it is reported at `where`.
  template <class F>
  void Step(const std::string& where, F&& step) {
    try {
      step();
    } catch (const RuntimeFailure& e) {
      throw LoadFailure{e.number, e.description, WhereWith(where, e)};
    } catch (const std::bad_alloc&) {
      throw OutOfMemoryAt(where);
    }
  }
  // A reading step: a failure is reported at the line being read.
  template <class F>
  void Reading(F&& step) {
    try {
      step();
    } catch (const RuntimeFailure& e) {
      throw LoadFailure{e.number, e.description, AtLine(reader_->LineNumber())};
    } catch (const std::bad_alloc&) {
      throw OutOfMemoryAt(AtLine(reader_->LineNumber()));
    }
  }

  void TakePath() {
    Step(rawPath_, [&] {
      path_ = rawPath_;
      if (!path_.empty() && path_[0] == '"') {
        if (path_.size() < 2) Fail(kErrInvalidCall);
        path_ = path_.substr(1, path_.size() - 2);
      }
      // A relative path is taken from the current folder, so "quorvelin mygame.qvg" works.
      if (!path_.empty() && path_[0] != '/') path_ = files().AbsolutePath(path_);
      path_ = ResolveGamePath(files(), path_);
      // The final character is never taken as the separator.
      size_t cut = path_.size() < 2 ? std::string::npos : path_.rfind('/', path_.size() - 2);
      if (cut == std::string::npos) Fail(kErrInvalidCall);
      staged_.g.gameFolder = path_.substr(0, cut + 1);
    });
    fileName_ = FileNameOf(path_);
    // A path that ends in '/' is named by its last part, so its message says what it names.
    if (fileName_.empty() && !staged_.g.gameFolder.empty()) fileName_ = path_.substr(staged_.g.gameFolder.size());
  }

  void OpenFile() {
    Step(fileName_, [&] {
      // Each piece is scanned as it arrives, while the processor's cache
      // still holds it, so the text is walked only once here.
      TextScan scan;
      std::string bytes;
      auto scanPiece = [&scan](const char* piece, size_t n) { scan.Add(piece, n); };
      int failure = files().ReadFile(path_, kMaxGameFileBytes, bytes, scanPiece);
      if (failure == kErrOutOfMemory) Fail(failure, "is over " + Megabytes(kMaxGameFileBytes) + ", the limit for a game file");
      if (failure) Fail(failure, ReadFailureDetail(files(), path_, failure));
      reader_.emplace(std::move(bytes), scan);
    });  // the file is closed here, whatever happens next
  }

  void ReadHeader() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    Reading([&] {
      g.gameTitle = in.ReadText();
      in.ReadText();  // the note is read and not kept
      tilesetFile_ = in.ReadText();
      g.timeLimit = in.ReadInteger();
      g.walkPeriod = in.ReadInteger();
      rows_ = in.ReadVariant();
      rowsLine_ = in.LineNumber();
      cols_ = in.ReadInteger();
      colsLine_ = in.LineNumber();
      g.jumpSound = in.ReadText();
      g.stompSound = in.ReadText();
      g.clearSound = in.ReadText();
      g.missSound = in.ReadText();
      bgmFile_ = in.ReadText();
    });
    Step(AtLine(rowsLine_), [&] { g.mapLastRow = LessOne(rows_); });
    Step(AtLine(colsLine_), [&] { g.mapLastCol = cols_ - 1; });
  }

  void ReadMap() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    double lastRow = g.mapLastRow.number;
    long long rowCount = 0;
    Step(AtLine(rowsLine_), [&] { rowCount = static_cast<long long>(Long(lastRow)) + 1; });
    long long colCount = g.mapLastCol + 1;
    if (rowCount < 1) throw LoadFailure{kErrSubscript, FailureDescription(kErrSubscript), AtLine(rowsLine_)};
    if (colCount < 1) throw LoadFailure{kErrSubscript, FailureDescription(kErrSubscript), AtLine(colsLine_)};

    // The map loops run from row 0 while row <= mapLastRow.
    lineRows_ = lastRow < 0 ? 0 : static_cast<long long>(std::floor(lastRow)) + 1;
    // Memory follows the file: a map claiming more rows than lines remain
    // ends where reading its lines would end, before anything is allocated.
    if (static_cast<double>(lineRows_) > static_cast<double>(in.CountLinesLeft()))
      throw LoadFailure{kErrInputPastEnd, FailureDescription(kErrInputPastEnd), AtLine(in.LineNumberAtEnd())};
    // A map too wide for the canvas fails when the canvas is sized; its
    // cells are read past but not kept.
    keepCells_ = g.mapLastCol * kTileSize + kTileSize + kCanvasFrame <= 32767;
    // Lines of a few bytes can claim a map of gigabytes: its cells are
    // counted before they take memory.
    if (keepCells_ && rowCount * colCount > kMaxMapCells)
      throw LoadFailure{kErrOutOfMemory, FailureDescription(kErrOutOfMemory),
                        AtLine(rowsLine_) + ": " + std::to_string(rowCount) + " x " + std::to_string(colCount) +
                            " cells, over the limit of " + std::to_string(kMaxMapCells)};
    // The rows read below are written whole; only those past the lines are set here.
    if (keepCells_) {
      Step(AtLine(rowsLine_), [&] {
        g.tileMap.RedimUnset(rowCount, colCount);
        staged_.picture2.SetCellsUnset(static_cast<int>(rowCount), static_cast<int>(colCount));
      });
      ClearRowsFrom(lineRows_);
    }
    ClearStarts(staged_.g);

    // Cells are drawn and starts recorded as they are read, in one pass; a
    // failing start is reported only where the drawing step would meet it.
    Reading([&] {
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
      startFailure_ = LoadFailure{e.number, e.description, AtLine(firstMapLine_ + static_cast<size_t>(row))};
    }
  }

  void ReadExtension() {
    GameGlobals& g = staged_.g;
    ItemReader& in = *reader_;
    bool hasExtension = false;
    Reading([&] {
      if (!in.AtEnd()) hasExtension = in.ReadLine() == kExtensionMarker;
      if (!hasExtension) return;
      Integer customFlag = in.ReadInteger();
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
        g.cursorSound = in.ReadText();
        g.decideSound = in.ReadText();
      }
      if (g.menuStyle == 2) {
        if (in.ReadText() != kSkinKeyword) {
          g.menuStyle = 0;
          return;
        }
        for (SkinRect& r : g.skinRects)
          for (Integer* item : {&r.srcX, &r.srcY, &r.dstX, &r.dstY, &r.width, &r.height}) *item = in.ReadInteger();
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
    Step(AtLine(colsLine_), [&] { canvas.outerWidth = g.mapLastCol * kTileSize + kTileSize + kCanvasFrame; });
    Step(AtLine(rowsLine_), [&] {
      double height = (g.mapLastRow.number + 1) * kTileSize + kCanvasFrame;
      canvas.outerHeight = height;
    });
  }

  void LoadSheet() {
    // No name names no picture (the folder it would read is no file of the game).
    if (tilesetFile_.empty()) throw LoadFailure{kErrFileNotFound, FailureDescription(kErrFileNotFound), fileName_};
    std::string sheet = ResolveGamePath(files(), staged_.g.gameFolder + tilesetFile_);
    Step(tilesetFile_, [&] { game_.platform.LoadPicture(sheet, staged_.picture3); });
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
    if (hadGame) CloseBgm(game_);
    g.bgmLoaded = -1;
    OpenBgm(game_, tune);
  }

  Game& game_;
  Game staged_;
  std::string rawPath_;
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

void ShowLoadFailure(Game& game, const LoadFailure& f) {
  if (f.number == kNoMessageFailure) return;
  std::string text = NumberText(f.number) + " ： " + f.description;
  if (!f.where.empty()) text += " (" + f.where + ")";
  game.platform.ShowMessage(text, "エラー", MessageIcon::Warning);
}

}  // namespace

void LoadGameFile(Game& game, const std::string& path) {
  std::string gameFilePath = path.empty() ? AskGameFile(game) : path;
  if (gameFilePath.empty()) return;  // a cancelled dialog changes nothing
  try {
    GameFileLoad load(game, gameFilePath);
    load.Run();
    load.Commit();
  } catch (const LoadFailure& f) {
    ShowLoadFailure(game, f);
  } catch (const RuntimeFailure& e) {
    ShowLoadFailure(game, LoadFailure{e.number, e.description, WhereWith(FileNameOf(gameFilePath), e)});
  } catch (const std::bad_alloc&) {
    ShowLoadFailure(game, OutOfMemoryAt(FileNameOf(gameFilePath)));
  }
}

std::string AskGameFile(Game& game) {
  return game.platform.AskOpenFile("ゲームを開く", "Quorvelinゲーム(*.qvg)", "*.qvg");
}

}  // namespace qv
