// The twelve header items of a game file, in file order: the one table the
// loader, the checker, the editor and the messages that name an item share.
#pragma once

#include <array>

namespace qv {

// An item's index in the header, 0-based (its number in messages is one more).
enum HeaderItem : int {
  kItemTitle, kItemNote, kItemTileset, kItemTimeLimit, kItemWalkPeriod, kItemRows, kItemCols,
  kItemJumpSound, kItemStompSound, kItemClearSound, kItemMissSound, kItemTune, kHeaderItems
};

enum class ItemKind { Text, Number };

struct HeaderItemInfo {
  int number;         // 1-based, as messages and the author's guide count them
  const char* name;   // the editor's and its JSON's name: "timeLimit"
  const char* label;  // in a sentence: "the time limit"
  const char* title;  // above the editor's field: "Time limit"
  ItemKind kind;
};

inline constexpr std::array<HeaderItemInfo, kHeaderItems> kHeaderItemTable = {{
    {1, "title", "the title", "Title", ItemKind::Text},
    {2, "note", "the note", "Note", ItemKind::Text},
    {3, "tileset", "the tileset file", "Tileset", ItemKind::Text},
    {4, "timeLimit", "the time limit", "Time limit", ItemKind::Number},
    {5, "walkPeriod", "the walk period", "Walk period", ItemKind::Number},
    {6, "rows", "the number of rows", "Rows", ItemKind::Number},
    {7, "cols", "the number of columns", "Columns", ItemKind::Number},
    {8, "jumpSound", "the jump sound", "Jump sound", ItemKind::Text},
    {9, "stompSound", "the stomp sound", "Stomp sound", ItemKind::Text},
    {10, "clearSound", "the clear sound", "Clear sound", ItemKind::Text},
    {11, "missSound", "the miss sound", "Miss sound", ItemKind::Text},
    {12, "tune", "the tune", "Tune", ItemKind::Text},
}};

inline const HeaderItemInfo& HeaderItemOf(int item) { return kHeaderItemTable[static_cast<size_t>(item)]; }
inline bool IsNumberItem(int item) {
  return item >= 0 && item < kHeaderItems && HeaderItemOf(item).kind == ItemKind::Number;
}

}  // namespace qv
