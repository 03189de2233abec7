#include "authoring/check_text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/file_names.h"
#include "core/rules.h"
#include "data/header_items.h"
#include "data/item_text.h"
#include "data/map_cells.h"

namespace qv {

namespace {

// An author who wrote a map with letters needs the first few places, not thousands.
constexpr int kMaxNotesOfAKind = 20;

std::string Number(long long n) { return std::to_string(n); }

bool IsCellCharacter(char c) { return (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '+' || c == '.'; }
bool IsBlankOnly(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A line that can only be a map line: cell characters alone, with a digit among them.
bool LooksLikeMapLine(std::string_view s) {
  return s.size() >= 2 && std::all_of(s.begin(), s.end(), IsCellCharacter) &&
         s.find_first_of("0123456789") != std::string_view::npos;
}

bool IsNumberText(const std::string& s) {
  if (s.empty()) return true;  // an empty item reads as 0
  size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  bool digit = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') digit = true;
    else if (s[i] == '.' && !point) point = true;
    else return false;
  }
  return digit;
}

bool EndsWithAny(const std::string& name, std::initializer_list<const char*> endings) {
  const std::string lower = LowerAscii(name);
  return std::any_of(endings.begin(), endings.end(), [&](const char* e) { return lower.ends_with(e); });
}

struct HeaderText {
  std::string value;
  bool quoted = false;
  FilePlace place;
  ItemSpan span;
};

// How well the items fit the header with item `gap` left out: each item of the
// right kind counts, a file name of the right kind counts once more, and a
// number item that holds no number rules the gap out.
int Fit(const std::vector<HeaderText>& items, int gap) {
  int score = 0;
  for (int item = 0; item < kHeaderItems; ++item) {
    if (item == gap) continue;
    const HeaderText& t = items[static_cast<size_t>(item < gap ? item : item - 1)];
    if (HeaderItemOf(item).kind == ItemKind::Number) {
      if (t.quoted || !IsNumberText(t.value)) return -1;
      ++score;
      continue;
    }
    if (t.quoted) ++score;
    if (item == kItemTileset && EndsWithAny(t.value, {".bmp", ".png", ".gif", ".jpg", ".jpeg"})) ++score;
    if (item >= kItemJumpSound && item <= kItemMissSound && EndsWithAny(t.value, {".wav"})) ++score;
    if (item == kItemTune && EndsWithAny(t.value, {".mid", ".midi"})) ++score;
  }
  return score;
}

std::string ItemWords(int item) {
  return "header item " + Number(HeaderItemOf(item).number) + " (" + HeaderItemOf(item).label + ")";
}

class TextChecker {
 public:
  TextChecker(std::string bytes, const MapLayout& layout) : reader_(std::move(bytes)), layout_(layout) {
    text_ = reader_.Text();
  }

  TextCheck Run(bool mapRead) {
    if (CheckLineEnds() || CheckHeader()) {
      result_.misread = true;
      return std::move(result_);
    }
    if (mapRead) CheckMapLines();
    return std::move(result_);
  }

 private:
  void Note(FilePlace place, CheckLevel level, std::string text) {
    result_.notes.push_back(CheckNote{std::max<size_t>(place.line, 1), std::max<size_t>(place.col, 1), level,
                                      std::move(text)});
  }

  // CR CR LF, as when a file with Windows line ends goes through a second conversion.
  bool CheckLineEnds() {
    const size_t first = text_.find("\r\r\n");
    if (first == std::string_view::npos) return false;
    long long count = 0;
    for (size_t at = first; at != std::string_view::npos; at = text_.find("\r\r\n", at + 3)) ++count;
    FilePlace place = PlaceCounter(text_).At(first);
    Note(place, CheckLevel::Error,
         "this line ends with CR CR LF, a doubled line end (" + Number(count) +
             " lines do): each such line reads as two, the second one empty, so the header and the map do not read "
             "as written; save the file again with CR LF or LF line ends");
    return true;
  }

  // The header as the loader reads it, item by item, with where each item stood.
  bool CheckHeader() {
    PlaceCounter places(text_);
    for (int item = 0; item < kHeaderItems; ++item) {
      if (reader_.AtEnd()) return false;  // the load says the file ends there
      HeaderText t;
      t.value = reader_.ReadText(t.span);
      t.quoted = t.span.begin < text_.size() && text_[t.span.begin] == '"';
      t.place = places.At(t.span.begin);
      header_.push_back(t);
      if (item > 0 && HeaderItemOf(item).kind == ItemKind::Text && MissingItemsBefore(item)) return true;
    }
    return ExtraItems(places);
  }

  // Item `item` began a line of its own that is a map line: the header ended before it.
  bool MissingItemsBefore(int item) {
    const HeaderText& t = header_.back();
    const HeaderText& before = header_[header_.size() - 2];
    if (t.quoted || t.place.line == before.place.line || !LooksLikeMapLine(t.value)) return false;
    if (t.span.end < text_.size() && text_[t.span.end] == ',') return false;  // more items follow on its line
    // A map line has map lines of its length after it, or ends the file.
    const std::string_view next = text_.substr(t.span.next, text_.find_first_of("\r\n", t.span.next) - t.span.next);
    if (t.span.next < text_.size() && (next.size() != t.value.size() || !LooksLikeMapLine(next))) return false;
    header_.pop_back();
    const int present = item, missing = kHeaderItems - item;
    std::string text = "the header holds " + Number(present) + " items where a game file has " +
                       Number(kHeaderItems) + ", so line " + Number(static_cast<long long>(t.place.line)) +
                       ", a map line, was read as " + ItemWords(item) + " and the map starts a line late";
    FilePlace at{before.place.line, 0};
    if (missing == 1) {
      std::vector<int> best;
      int bestScore = -1;
      for (int gap = 0; gap < kHeaderItems; ++gap) {
        const int score = Fit(header_, gap);
        if (score > bestScore) best.clear(), bestScore = score;
        if (score == bestScore && score >= 0) best.push_back(gap);
      }
      if (best.size() == 1) {
        const int gap = best[0];
        // Where the missing item belongs: before the item that took its place, or after the last one.
        at = gap < present ? header_[static_cast<size_t>(gap)].place : AfterLastItem();
        text += ": " + ItemWords(gap) + " is missing here; add it";
        if (gap == kItemTune) text += std::string(" (\"") + kNoTuneName + "\" for no tune)";
      } else {
        at = !best.empty() && best[0] < present ? header_[static_cast<size_t>(best[0])].place : AfterLastItem();
        text += ": one header item is missing; add it (";
        for (size_t i = 0; i < best.size(); ++i)
          text += (i ? i + 1 == best.size() ? " or " : ", " : "") + std::string(HeaderItemOf(best[i]).label);
        if (best.empty()) text += "a game file's items are: title, note, tileset, time limit, walk period, rows, "
                                  "columns, four sounds, tune";
        else text += ", by where the others stand";
        text += ")";
      }
    } else {
      at = AfterLastItem();
      text += ": " + Number(missing) + " header items are missing; add them";
    }
    Note(at, CheckLevel::Error, text);
    return true;
  }

  FilePlace AfterLastItem() const {
    const HeaderText& last = header_.back();
    PlaceCounter places(text_);
    places.At(last.span.begin);
    return places.At(last.span.end);
  }

  // Items left on the tune's line after it: the map's first row is read from them.
  bool ExtraItems(PlaceCounter& places) {
    const HeaderText& tune = header_.back();
    const size_t next = tune.span.next;
    if (next == tune.span.end || next > text_.size() || text_[next - 1] != ',') return false;
    const std::string_view rest = text_.substr(next, text_.find_first_of("\r\n", next) - next);
    if (IsBlankOnly(rest)) return false;
    const long long extra = 1 + std::count(rest.begin(), rest.end(), ',');
    Note(places.At(next), CheckLevel::Error,
         "the header holds " + Number(kHeaderItems + extra) + " items where a game file has " + Number(kHeaderItems) +
             ": what follows " + ItemWords(kItemTune) + " on its line is read as the first map line, and the map "
             "ends a line early; remove it");
    return true;
  }

  void CheckMapLines() {
    const long long rows = HeaderCount(kItemRows, std::floor), cols = HeaderCount(kItemCols, std::nearbyint);
    if (rows < 1 || cols < 1 || cols > kMaxMapColumns || layout_.firstMapLine == 0) return;
    const size_t width = 2 * static_cast<size_t>(cols);
    int typos = 0, lengths = 0;
    long long moreTypos = 0, moreLengths = 0;
    std::optional<size_t> sameLength;  // every line's length, while they agree
    bool allDiffer = true;
    std::vector<CheckNote> lengthNotes;
    for (long long row = 0; row < rows && !reader_.AtEnd(); ++row) {
      const std::string_view read = reader_.ReadLineView();
      const size_t line = layout_.firstMapLine + static_cast<size_t>(row);
      std::string narrow;
      const std::string_view cells = reader_.IsAsciiText() ? read : std::string_view(narrow = NarrowToPositions(read));
      for (size_t i = 0; i < std::min(cells.size(), width); ++i) {
        if (IsCellCharacter(cells[i])) continue;
        const size_t first = i & ~size_t{1};
        if (typos >= kMaxNotesOfAKind) {
          ++moreTypos;
        } else {
          ++typos;
          const long long code = CellCode(cells, static_cast<long long>(first / 2));
          std::string cell(cells.substr(first, 2));
          std::replace_if(cell.begin(), cell.end(), [](char c) { return c < ' ' || c > '~'; }, '?');
          Note({line, i + 1}, CheckLevel::Warning,
               "the cell \"" + cell + "\" holds a character that is no part of a number, so it reads as " +
                   Number(code) + (code == kTileEmpty ? " (empty)" : "") +
                   ": a cell is two characters of digits, blanks and a minus sign, as \"02\" or \" 2\"");
        }
        i = first + 1;  // one note a cell
      }
      // Blanks past the last cell change nothing.
      size_t length = cells.size();
      if (length > width && IsBlankOnly(cells.substr(width))) length = width;
      if (!sameLength) sameLength = length;
      else if (*sameLength != length) sameLength = 0;
      if (length == width) {
        allDiffer = false;
        continue;
      }
      if (lengths >= kMaxNotesOfAKind) {
        ++moreLengths;
        continue;
      }
      ++lengths;
      const std::string says = "this map line holds " + Number(static_cast<long long>(length)) +
                               " characters where the header's " + Number(cols) + " columns take " +
                               Number(static_cast<long long>(width));
      const size_t firstMissing = length / 2 * 2 + 1;  // a cell cut in half counts as missing
      if (length < width)
        lengthNotes.push_back({line, firstMissing, CheckLevel::Warning,
                               says + ": the cells from column " + Number(static_cast<long long>(firstMissing)) +
                                   " on are missing and read as empty (00); write all " + Number(cols) + " cells"});
      else
        lengthNotes.push_back({line, width + 1, CheckLevel::Warning,
                               says + ": the characters from column " + Number(static_cast<long long>(width + 1)) +
                                   " on are no cells and are ignored"});
    }
    if (moreTypos)
      Note({layout_.firstMapLine, 1}, CheckLevel::Warning,
           Number(moreTypos) + " more map cells hold characters that are no part of a number");
    // Every line of one other length: the header's count is what is wrong.
    if (allDiffer && sameLength && *sameLength > 0) {
      const size_t length = *sameLength;
      std::string text = "the header gives " + Number(cols) + " columns (header item " + Number(HeaderItemOf(kItemCols).number) +
                         "), but every map line holds " + Number(static_cast<long long>(length)) + " characters";
      if (length % 2) text += ", which is no whole number of two-character cells: make every line " + Number(static_cast<long long>(width)) + " characters long";
      else text += ", " + Number(static_cast<long long>(length / 2)) + " cells: make it " + Number(static_cast<long long>(length / 2));
      Note(layout_.header[kItemCols], CheckLevel::Warning, text);
      result_.mapMisread = true;
      return;
    }
    for (CheckNote& note : lengthNotes) result_.notes.push_back(std::move(note));
    if (moreLengths)
      Note({layout_.firstMapLine, 1}, CheckLevel::Warning,
           Number(moreLengths) + " more map lines are longer or shorter than the header's columns take");
  }

  // The map lines the row count reads (the whole rows of a Variant) or the
  // columns (an Integer, halves to even), as the loader counts them.
  long long HeaderCount(int item, double (*whole)(double)) const {
    if (header_.size() <= static_cast<size_t>(item)) return 0;
    const double n = whole(ParseLeadingNumber(header_[static_cast<size_t>(item)].value));
    return std::isfinite(n) && std::fabs(n) < 1e9 ? static_cast<long long>(n) : 0;
  }

  ItemReader reader_;
  std::string_view text_;
  const MapLayout& layout_;
  std::vector<HeaderText> header_;
  TextCheck result_;
};

}  // namespace

TextCheck CheckGameText(std::string bytes, const MapLayout& layout, bool mapRead) {
  try {
    return TextChecker(std::move(bytes), layout).Run(mapRead);
  } catch (const RuntimeFailure&) {
    return {};  // what cannot be read is the load's to report
  }
}

}  // namespace qv
