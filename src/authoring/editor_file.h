// A game file as the editor holds it: the exact bytes of every line it has
// not changed, so saving writes back only what was edited.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/game_globals.h"
#include "core/rules.h"
#include "data/header_items.h"
#include "data/item_text.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace qv {

constexpr int kMaxRows = 32767;   // the row count as the header spells it; starts beyond kLastStartRow fail to load
constexpr int kMinCode = -9, kMaxCode = 99;

enum class TextEncoding { Ascii, Cp932, Utf8 };

// Where the header items and the map stand in the file as it would be saved:
// 1-based lines, and columns counted in characters.
struct HeaderPlaces {
  std::array<FilePlace, kHeaderItems> items{};
  size_t firstMapLine = 0;  // the line of map row 0
};

class GameDocument {
 public:
  // The file's bytes as read; nullopt and `error` set when they are no game file.
  static std::optional<GameDocument> Parse(const std::string& bytes, std::string& error);
  // The file's bytes: the original bytes wherever nothing changed.
  std::string Serialize() const;
  HeaderPlaces Places() const;  // cheap: only the header is formatted

  int rows() const { return static_cast<int>(rows_.size()); }
  int cols() const { return cols_; }
  int8_t Cell(int row, int col) const { return rows_[static_cast<size_t>(row)].codes[static_cast<size_t>(col)]; }
  void SetCell(int row, int col, int8_t code) { rows_[static_cast<size_t>(row)].codes[static_cast<size_t>(col)] = code; }
  const int8_t* RowCells(int row) const { return rows_[static_cast<size_t>(row)].codes.data(); }

  // Structure: a new row or column of empty cells at an edge, or one removed.
  // `origin` ties a row back to the file line it was read from, so a row put
  // back by an undo keeps that line's bytes; -1 for a new row.
  void InsertRow(int at, std::vector<int8_t> codes, int origin = -1);
  std::vector<int8_t> RemoveRow(int at, int* origin = nullptr);
  void InsertCol(int at, const std::vector<int8_t>& codes);  // one code per row
  std::vector<int8_t> RemoveCol(int at);

  // Header items as UTF-8 text (numbers in decimal).
  const std::string& Item(int item) const { return items_[item].value; }
  void SetItem(int item, const std::string& utf8) { items_[item].value = utf8; }
  int NumberItem(int item) const;

  TextEncoding encoding() const { return encoding_; }
  const std::string& lineEnd() const { return lineEnd_; }
  bool hasExtension() const { return !rest_.empty(); }
  // Everything after the map lines, as the file holds it (the extension block and what follows).
  const std::string& Rest() const { return rest_; }
  void SetRest(std::string bytes) { rest_ = std::move(bytes); }
  // A text in the file's encoding, as a header item is written.
  std::string EncodeText(const std::string& utf8) const;

 private:
  struct HeaderSlot {
    size_t begin = 0, end = 0;  // the item's bytes in the header, delimiter excluded
    std::string original;       // its value as read, UTF-8
    std::string value;          // its value now
  };
  struct Row {
    std::vector<int8_t> codes;
    int original = -1;  // index into originalLines_, -1 for a row the editor made
  };
  struct Line {
    std::string bytes;  // without the line end
    std::string end;    // "\r\n", "\n", "\r" or "" for a last line without one
    std::vector<int8_t> codes;  // the cells as read
    std::string tail;           // the bytes after the cells, in the file's encoding
  };
  void AppendHeader(std::string& out, std::array<size_t, kHeaderItems>* begins) const;
  std::string FormatItem(int item) const;
  std::string FormatRow(const Row& row) const;

  std::string header_;  // the bytes before the first map line, a byte-order mark included
  size_t markLength_ = 0;  // the byte-order mark's bytes at the start of header_
  std::array<HeaderSlot, kHeaderItems> items_{};
  std::vector<Line> originalLines_;
  std::vector<Row> rows_;
  int cols_ = 0;
  int originalCols_ = 0;
  std::string rest_;  // everything after the map lines, kept as it is
  TextEncoding encoding_ = TextEncoding::Ascii;
  std::string lineEnd_ = "\r\n";
  bool zeroPadded_ = false;  // cells written "02" rather than " 2"
};

// What a file held when the editor read or wrote it, to tell whether
// something else wrote it since: its presence, size and a digest of its bytes.
struct FileStamp {
  bool present = false;
  size_t size = 0;
  uint64_t digest = 0;
  static FileStamp Of(const std::string& bytes);
  bool operator==(const FileStamp& o) const { return present == o.present && size == o.size && digest == o.digest; }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// File access of the editor, in one place each.
// The edited header items a game record plays with: title, time limit, walk
// period and the four effects. Raises RuntimeFailure for a number too large for its field.
void TakeHeaderItems(GameGlobals& g, const GameDocument& doc);

// The games last edited, the latest first; `path` put first when given. The
// list lives in the system folder and is kept only where that folder exists.
inline constexpr size_t kRecentGames = 10;
std::vector<std::string> RecentGames(Platform& platform);
void RememberRecentGame(Platform& platform, const std::string& path);

bool ReadEditedFile(Files& files, const std::string& path, std::string& bytes);
void WriteEditedFile(Files& files, const std::string& path, const std::string& bytes);  // atomic; raises RuntimeFailure

}  // namespace qv
