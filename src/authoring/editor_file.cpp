/*
 * Holds a game file as an editable document and writes it back with as few changed bytes as it
 * can. Parse keeps the header's bytes, each map line as read and everything after the map, next to
 * the decoded values that edits change. Serialize compares the two and copies the old bytes
 * wherever the value still matches, formatting only the rest. Each row remembers the index of the
 * line it came from, so rows can move without losing their text. The end of the file handles the
 * list of recent games and the reading and writing of files.
 */
#include "authoring/editor_file.h"

#include <algorithm>
#include <cmath>

#include "data/game_file.h"
#include "data/item_text.h"
#include "data/map_cells.h"
#include "data/program_files.h"

namespace qv {

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// clamp comes before the cast, so a huge number in the file cannot overflow the int.
int RoundedInteger(const std::string& text) {
  double v = std::nearbyint(ParseLeadingNumber(text));
  return static_cast<int>(std::clamp(v, -32768.0, 32767.0));
}

// Map cells are read by character position; a line with non-ASCII text is
// narrowed to one byte per character as the loader does.
std::string Positions(const std::string& bytes, TextEncoding encoding) {
  if (IsAscii(bytes)) return bytes;
  return NarrowToPositions(encoding == TextEncoding::Utf8 ? bytes : Cp932ToUtf8(bytes));
}

// The bytes of `line` after its first `characters` characters, counted as the
// loader counts them (a code page 932 or UTF-8 character is one): what follows the cells.
std::string AfterCharacters(const std::string& line, size_t characters, TextEncoding encoding) {
  size_t at = 0;
  for (size_t n = 0; n < characters && at < line.size(); ++n) {
    const auto b = static_cast<unsigned char>(line[at]);
    if (b < 0x80 || encoding == TextEncoding::Ascii) {
      at += 1;
    } else if (encoding == TextEncoding::Cp932) {
      // These ranges are the lead bytes of two-byte characters; half-width katakana, 0xA1 to 0xDF,
      // take one byte.
      at += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    } else {
      at += 1;
      while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
    }
  }
  // A two-byte character cut off at the line's end can push `at` one past the size, where substr
  // would throw.
  return at < line.size() ? line.substr(at) : std::string();
}

}  // namespace

// Returns nullopt with `error` set when the header or the map is incomplete or its size is out of
// range. Bytes that are neither ASCII nor valid UTF-8 are taken as code page 932.
std::optional<GameDocument> GameDocument::Parse(const std::string& bytes, std::string& error) {
  GameDocument doc;
  doc.encoding_ = IsAscii(bytes) ? TextEncoding::Ascii : IsUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp932;
  // The loader's own reader, on the bytes as they are: offsets are the file's, less a byte-order mark.
  ItemReader in(bytes, ItemReader::Undecoded{});
  const size_t mark = doc.markLength_ = in.MarkLength();

  // The header: twelve items, each with its place.
  for (int item = 0; item < kHeaderItems; ++item) {
    HeaderSlot& it = doc.items_[item];
    ItemSpan span;
    std::string raw;
    try {
      raw = in.ReadText(span);
    } catch (const RuntimeFailure&) {
      error = std::string("the file ends before the header item \"") + HeaderItemOf(item).name + "\"";
      return std::nullopt;
    }
    // Item spans start after the byte-order mark, so adding its length makes them offsets into
    // `bytes` and into `header_`, which keeps the mark.
    it.begin = mark + span.begin;
    it.end = mark + span.end;
    it.original = in.Decode(raw);
    it.value = it.original;
  }
  const size_t headerEnd = mark + (in.Text().size() - in.Rest().size());
  doc.header_ = bytes.substr(0, headerEnd);
  // The line end the file uses, for lines the editor adds.
  const size_t firstEnd = bytes.find_first_of("\r\n");
  if (firstEnd != std::string::npos)
    doc.lineEnd_ = bytes.compare(firstEnd, 2, "\r\n") == 0 ? "\r\n" : bytes.substr(firstEnd, 1);

  double rowNumber = ParseLeadingNumber(doc.items_[kItemRows].original);
  int cols = RoundedInteger(doc.items_[kItemCols].original);
  // Written as a negated test so that a NaN would be refused too.
  if (!(rowNumber - 1 >= 0) || cols < 1) {
    error = "the map needs at least one row and one column";
    return std::nullopt;
  }
  if (cols > kMaxMapColumns) {
    error = "the map has more than " + std::to_string(kMaxMapColumns) + " columns";
    return std::nullopt;
  }
  // Tested on the double, before the cast below, so that the row count is known to fit an int.
  if (rowNumber - 1 >= kMaxRows) {
    error = "the map has more than " + std::to_string(kMaxRows) + " rows";
    return std::nullopt;
  }
  // Rows are cut down where columns are rounded: a row item of 12.7 gives floor(11.7) + 1 = 12
  // rows, but a column item of 12.7 gives 13 columns.
  const int rowCount = static_cast<int>(std::floor(rowNumber - 1)) + 1;
  doc.cols_ = doc.originalCols_ = cols;

  doc.originalLines_.reserve(static_cast<size_t>(rowCount));
  doc.rows_.reserve(static_cast<size_t>(rowCount));
  for (int r = 0; r < rowCount; ++r) {
    if (in.AtEnd()) {
      error = "the file ends after " + std::to_string(r) + " of its " + std::to_string(rowCount) + " map lines";
      return std::nullopt;
    }
    ItemSpan span;
    Line line;
    line.bytes = std::string(in.ReadLineView(span));
    line.end = bytes.substr(mark + span.end, span.next - span.end);
    std::string positions = Positions(line.bytes, doc.encoding_);
    line.codes.resize(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) {
      // Each cell is two characters, so cell 3 sits at positions 6 and 7; a line that ends early
      // reads as blanks.
      const char a = 2 * static_cast<size_t>(c) < positions.size() ? positions[2 * static_cast<size_t>(c)] : ' ';
      const char b = 2 * static_cast<size_t>(c) + 1 < positions.size() ? positions[2 * static_cast<size_t>(c) + 1] : ' ';
      // One cell such as "07" anywhere in the map is enough to make every reformatted row pad with
      // zeros instead of blanks.
      if (a == '0' && b >= '0' && b <= '9') doc.zeroPadded_ = true;
      line.codes[static_cast<size_t>(c)] =
          static_cast<int8_t>(std::clamp<int>(CellCode(positions, c), kMinCode, kMaxCode));
    }
    line.tail = AfterCharacters(line.bytes, 2 * static_cast<size_t>(cols), doc.encoding_);
    // The row gets its own copy of the codes; the line's copy stays as read, for Serialize to
    // compare with.
    doc.rows_.push_back(Row{line.codes, r});
    doc.originalLines_.push_back(std::move(line));
  }
  doc.rest_ = std::string(in.Rest());
  return doc;
}

// The row and column counts come from the map itself, so the header follows inserted and removed
// rows and columns without being edited.
int GameDocument::NumberItem(int item) const {
  if (item == kItemRows) return rows();
  if (item == kItemCols) return cols();
  return RoundedInteger(items_[item].value);
}

std::string GameDocument::EncodeText(const std::string& utf8) const {
  if (encoding_ == TextEncoding::Utf8) return utf8;
  std::string out;
  if (Utf8ToCp932(utf8, out)) return out;
  // An ASCII file takes UTF-8 for a character code page 932 lacks; a file
  // already in code page 932 keeps its encoding and gets '?' for it.
  return encoding_ == TextEncoding::Ascii ? utf8 : Utf8ToCp932Lossy(utf8);
}

std::string GameDocument::FormatItem(int item) const {
  if (IsNumberItem(item)) return std::to_string(NumberItem(item));
  std::string quoted = "\"";
  quoted += EncodeText(items_[item].value);
  quoted += '"';
  return quoted;
}

std::string GameDocument::FormatRow(const Row& row) const {
  std::string out;
  out.reserve(2 * row.codes.size());
  for (int8_t code : row.codes) {
    // Each code must fill exactly two characters or the cells after it would shift: -3 becomes
    // "-3", 7 becomes " 7" or "07", and 12 becomes "12".
    if (code < 0) {
      out += '-';
      out += static_cast<char>('0' - code);
    } else if (code < 10) {
      out += zeroPadded_ ? '0' : ' ';
      out += static_cast<char>('0' + code);
    } else {
      out += static_cast<char>('0' + code / 10);
      out += static_cast<char>('0' + code % 10);
    }
  }
  // Whatever the line held after its cells (a comment) stays after them, whatever the edit.
  if (row.original >= 0) out += originalLines_[static_cast<size_t>(row.original)].tail;
  return out;
}

// Copies the bytes between the items unchanged and writes an item anew only when its value differs
// from the one read. `begins` receives offsets into `out`, so `out` should start empty when they
// are to be places in the header.
void GameDocument::AppendHeader(std::string& out, std::array<size_t, kHeaderItems>* begins) const {
  size_t from = 0;
  for (int item = 0; item < kHeaderItems; ++item) {
    const HeaderSlot& it = items_[item];
    out.append(header_, from, it.begin - from);
    if (begins) (*begins)[static_cast<size_t>(item)] = out.size();
    // A number that still rounds to the same value keeps its spelling, such as "30.0". The row
    // item needs the second test because it is read by cutting: "11.6" means 11 rows but rounds to
    // 12, so after one row is added the old text would pass the first test and still give 11.
    bool same = IsNumberItem(item) ? NumberItem(item) == RoundedInteger(it.original) &&
                                         (item != kItemRows || std::floor(ParseLeadingNumber(it.original) - 1) + 1 == rows())
                                   : it.value == it.original;
    if (same) out.append(header_, it.begin, it.end - it.begin);
    else out += FormatItem(item);
    from = it.end;
  }
  out.append(header_, from, std::string::npos);
}

// Builds the header as a save would write it, because an edited title or number can move the items
// after it.
HeaderPlaces GameDocument::Places() const {
  std::string header;
  std::array<size_t, kHeaderItems> begins{};
  AppendHeader(header, &begins);
  if (encoding_ == TextEncoding::Ascii && !IsAscii(header) && IsUtf8(header)) {
    // Saved as UTF-8 throughout, as Serialize does.
    GameDocument asUtf8 = *this;
    asUtf8.encoding_ = TextEncoding::Utf8;
    header.clear();
    asUtf8.AppendHeader(header, &begins);
  }
  // Lines and columns counted as the loader counts them, from after a byte-order mark.
  HeaderPlaces places;
  PlaceCounter counter(header, encoding_ == TextEncoding::Cp932, markLength_);
  for (int item = 0; item < kHeaderItems; ++item) places.items[static_cast<size_t>(item)] = counter.At(begins[static_cast<size_t>(item)]);
  places.firstMapLine = counter.At(header.size()).line;
  return places;
}

std::string GameDocument::Serialize() const {
  std::string out;
  size_t total = header_.size() + rest_.size();
  for (const Line& l : originalLines_) total += l.bytes.size() + l.end.size();
  out.reserve(total + rows_.size() * 4);
  AppendHeader(out, nullptr);

  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const Line* was = row.original >= 0 ? &originalLines_[static_cast<size_t>(row.original)] : nullptr;
    // An untouched row goes out byte for byte. Edits that return to the old codes count as
    // untouched as well.
    if (was && cols_ == originalCols_ && was->codes == row.codes) out += was->bytes;
    else out += FormatRow(row);
    // Line ends belong to the position, not to the row, so a last line without an end stays last
    // when rows are moved. If rows now follow it, or bytes after the map do, it gets the file's
    // usual line end.
    std::string end = i < originalLines_.size() ? originalLines_[i].end : lineEnd_;
    if (end.empty() && (i + 1 < rows_.size() || !rest_.empty())) end = lineEnd_;
    out += end;
  }
  out += rest_;

  // Text in code page 932 that happens to read as UTF-8 would be read as
  // UTF-8: such a file is written as UTF-8 throughout.
  if (encoding_ == TextEncoding::Ascii && !IsAscii(out) && IsUtf8(out)) {
    // The copy's encoding is no longer Ascii, so the inner call skips this branch and the
    // recursion ends after one step.
    GameDocument asUtf8 = *this;
    asUtf8.encoding_ = TextEncoding::Utf8;
    std::string redone = asUtf8.Serialize();
    if (redone != out) return redone;
  }
  return out;
}

// `at` must be from 0 to rows(). Codes are cut or filled with 0 to the current width. An `origin`
// of 0 or more ties the row to that line as read, so passing back what RemoveRow gave restores its
// old bytes and tail; a negative one means there is no such line.
void GameDocument::InsertRow(int at, std::vector<int8_t> codes, int origin) {
  codes.resize(static_cast<size_t>(cols_), 0);
  rows_.insert(rows_.begin() + at, Row{std::move(codes), origin});
}

std::vector<int8_t> GameDocument::RemoveRow(int at, int* origin) {
  if (origin) *origin = rows_[static_cast<size_t>(at)].original;
  std::vector<int8_t> codes = std::move(rows_[static_cast<size_t>(at)].codes);
  rows_.erase(rows_.begin() + at);
  return codes;
}

// `codes` runs from the top row down, as RemoveCol returns it; rows beyond its end get 0. Every
// row must grow along with `cols_`, since the other methods index cells by that count.
void GameDocument::InsertCol(int at, const std::vector<int8_t>& codes) {
  for (size_t r = 0; r < rows_.size(); ++r)
    rows_[r].codes.insert(rows_[r].codes.begin() + at, r < codes.size() ? codes[r] : int8_t(0));
  ++cols_;
}

std::vector<int8_t> GameDocument::RemoveCol(int at) {
  std::vector<int8_t> codes;
  codes.reserve(rows_.size());
  for (Row& row : rows_) {
    codes.push_back(row.codes[static_cast<size_t>(at)]);
    row.codes.erase(row.codes.begin() + at);
  }
  --cols_;
  return codes;
}

// Takes only the items listed here; the map's size, the tileset and the tune are left for the
// caller to handle. NumberItem has already limited the numbers to -32768 to 32767 before the
// casts.
void TakeHeaderItems(GameGlobals& g, const GameDocument& doc) {
  g.gameTitle = doc.Item(kItemTitle);
  g.timeLimit = static_cast<Integer>(doc.NumberItem(kItemTimeLimit));
  g.walkPeriod = static_cast<Integer>(doc.NumberItem(kItemWalkPeriod));
  g.jumpSound = doc.Item(kItemJumpSound);
  g.stompSound = doc.Item(kItemStompSound);
  g.clearSound = doc.Item(kItemClearSound);
  g.missSound = doc.Item(kItemMissSound);
}

FileStamp FileStamp::Of(const std::string& bytes) {
  // FNV-1a over every byte, 64 bits: a change anywhere changes it.
  uint64_t h = 14695981039346656037ull;
  // The loop variable is unsigned so that bytes from 0x80 up are not sign-extended into the high
  // bits of the hash.
  for (unsigned char ch : bytes) h = (h ^ ch) * 1099511628211ull;
  return FileStamp{true, bytes.size(), h};
}

// The newest game comes first. A list that cannot be read gives an empty one, and relative paths,
// blank lines and repeats are dropped.
std::vector<std::string> RecentGames(Platform& platform) {
  std::string bytes;
  std::vector<std::string> games;
  if (platform.files.ReadFile(RecentGamesPath(platform), 64u << 10, bytes) != 0) return games;
  size_t from = 0;
  while (from < bytes.size() && games.size() < kRecentGames) {
    size_t end = bytes.find('\n', from);
    // The last line counts even without a line end; `from` then passes the size and the loop
    // stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(from, end - from);
    if (IsAbsolutePath(line) && std::find(games.begin(), games.end(), line) == games.end())
      games.push_back(std::move(line));
    from = end + 1;
  }
  return games;
}

void RememberRecentGame(Platform& platform, const std::string& path) {
  // The list holds one path per line, so a path with a line end in it would come back as two
  // entries.
  if (!IsAbsolutePath(path) || path.find('\n') != std::string::npos) return;
  if (!platform.files.IsFolder(SystemFolderPath(platform))) return;
  std::vector<std::string> games = RecentGames(platform);
  // Removing the path before putting it in front moves a known game up instead of listing it
  // twice: A, B, C becomes C, A, B when C is opened.
  games.erase(std::remove(games.begin(), games.end(), path), games.end());
  games.insert(games.begin(), path);
  if (games.size() > kRecentGames) games.resize(kRecentGames);
  std::string bytes;
  for (const std::string& g : games) bytes += g + "\n";
  // A list that cannot be written costs nothing but the list.
  platform.files.WriteFileAtomically(RecentGamesPath(platform), bytes);
}

bool ReadEditedFile(Files& files, const std::string& path, std::string& bytes) {
  return files.ReadFile(path, kMaxGameFileBytes, bytes) == 0;  // no game or file beside it is larger
}

// A failed read returns false, but a failed write hands its code to Fail, so callers get no result
// to test.
void WriteEditedFile(Files& files, const std::string& path, const std::string& bytes) {
  if (int failure = files.WriteFileAtomically(path, bytes)) Fail(failure);
}

}  // namespace qv
