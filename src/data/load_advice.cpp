/*
 * Turns a LoadFailure into text: LoadFailureText states the fault and LoadFailureAdvice says what
 * to do about it. The advice is chosen by archive reason first, then by memory errors, and only
 * then by the load step, where the error number often picks the sentence. What `item`, `count` and
 * `subject` mean depends on the step, so each branch reads them in its own sense. The functions
 * keep no state and work from their arguments and fixed limits.
 */
#include "data/load_advice.h"

#include <algorithm>

#include "core/rules.h"
#include "core/values.h"
#include "data/game_file.h"
#include "data/header_items.h"

namespace qv {

namespace {

// The order matters: the advice texts count items from 1 in this order, so rows are item 6 and
// columns item 7.
constexpr const char* kHeaderList =
    "A game file begins with twelve header items: title, note, tileset, time limit, walk period, rows, columns, "
    "jump, stomp, clear and miss sounds, tune; the map lines follow.";

// "header item 4 (the time limit)" for item number 4, counted from 1.
std::string HeaderItemName(int number) {
  // The check also catches 0, the default of LoadFailure::item, which would otherwise ask
  // HeaderItemOf for index -1.
  if (number < 1 || number > kHeaderItems) return "a header item";
  const HeaderItemInfo& item = HeaderItemOf(number - 1);
  return "header item " + std::to_string(item.number) + " (" + item.label + ")";
}

// "51st", "101st": the counts the limits give.
std::string Ordinal(int n) {
  // The tens digit is tested first so that 11, 12 and 13 take "th": 111 % 100 / 10 is 1, giving
  // "111th", while 51 gives 5 there and then ends in 1, giving "51st".
  const char* suffix = n % 100 / 10 == 1 ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

bool HasDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Capitalised(std::string s) {
  // Only ASCII a to z changes; an empty text or one starting with any other byte comes back as it
  // was.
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
  // Tested before the error number, so a word or an empty item is reported as not being a number
  // whichever error it raised. One digit anywhere, as in "12abc", is enough to pass on.
  if (!HasDigit(f.subject))
    return std::string("This is not a game file: ") + item + " is \"" + f.subject + "\" where a number belongs. " +
           kHeaderList;
  if (f.number == kErrSubscript)
    return std::string("A map needs at least 1 ") + what + ": " + item + " gives " + std::to_string(f.count) + ".";
  return Capitalised(item) + " is too large.";
}

}  // namespace

// The shift divides by 1048576 and rounds down: 67108864 bytes give "64 MB", and anything under
// 1048576 gives "0 MB".
std::string MegabytesText(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Differs #8: the English description and where it happened, so the author can find the fault.
std::string LoadFailureText(const LoadFailure& f) {
  std::string text = NumberText(f.number) + " ： " + f.description;
  if (!f.where.empty()) text += " (" + f.where + ")";
  return text;
}

std::string LoadFailureAdvice(const LoadFailure& f, LoadOrigin origin) {
  if (!f.reason.empty()) return "It cannot be read from its archive: " + f.reason + ".";
  // Must stay ahead of the general memory case, which would blame the size of the game for a
  // tileset that did not fit.
  if (f.number == kErrOutOfMemory && f.step == LoadStep::Tileset)
    return "There was not enough memory for the tileset: " + f.subject + ".";
  // Holds for every other step, so the branches of the switch below never see this error. The row
  // figure is a whole-number division of the cell limit by the column limit.
  if (f.number == kErrOutOfMemory)
    return "The game is larger than the player takes: a game file of at most " + MegabytesText(kMaxGameFileBytes) +
           ", a map of at most " + std::to_string(kMaxMapCells) + " cells (" +
           std::to_string(kMaxMapCells / kMaxMapColumns) + " rows of " + std::to_string(kMaxMapColumns) + " columns).";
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
      // An empty result means there is no advice for this error.
      return "";
    case LoadStep::RowCount: return CountAdvice(f, "row");
    case LoadStep::ColumnCount: return CountAdvice(f, "column");
    case LoadStep::ColumnLimit:
      // The item number is written out here, as is item 6 for the map lines, so both must follow
      // any change in the header's order.
      return "A map has at most " + std::to_string(kMaxMapColumns) + " columns: header item 7 gives " + std::to_string(f.count) +
             ". Make the map narrower.";
    // Here `item` is the number of map lines found, not a header item.
    case LoadStep::MapLines:
      return "The header gives " + std::to_string(f.count) + " map rows, but only " + std::to_string(f.item) +
             " lines follow it: add the missing map lines or lower the number of rows (header item 6).";
    case LoadStep::StartCells:
      // Rows are counted from 0 inside the program and from 1 in the message, hence + 1 on both
      // the limit and the failing row: `count` 9 is shown as row 10.
      if (f.number == kErrOverflow)
        return "Player, bouncer and walker start cells (01, 04, 05) must lie in the first " +
               std::to_string(kLastStartRow + 1) + " map rows: this one is in row " + std::to_string(f.count + 1) + ".";
      // Here `item` is the start code. The cell that failed is the first one past the limit, so a
      // limit of 50 names the 51st.
      if (f.item == kTileBouncerStart)
        return "A map holds at most " + std::to_string(kMaxBouncers) + " bouncers (04): this is the " +
               Ordinal(kMaxBouncers + 1) + ".";
      return "A map holds at most " + std::to_string(kMaxWalkers) + " walkers (05): this is the " +
             Ordinal(kMaxWalkers + 1) + ".";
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

}  // namespace qv
