// Keys as the game numbers them: Windows virtual-key codes, the default
// bindings and the start value of the key-lock table.
#pragma once

namespace qv {

// Windows virtual-key codes. Letters and digits are their upper-case ASCII
// characters ('A' .. 'Z', '0' .. '9').
enum VirtualKey : int {
  kVkBack = 8,
  kVkTab = 9,
  kVkReturn = 13,
  kVkShift = 16,
  kVkControl = 17,
  kVkMenu = 18,  // Alt
  kVkPause = 19,
  kVkCapital = 20,
  kVkEscape = 27,
  kVkSpace = 32,
  kVkPrior = 33,  // Page Up
  kVkNext = 34,   // Page Down
  kVkEnd = 35,
  kVkHome = 36,
  kVkLeft = 37,
  kVkUp = 38,
  kVkRight = 39,
  kVkDown = 40,
  kVkSnapshot = 44,
  kVkInsert = 45,
  kVkDelete = 46,
  kVkQ = 'Q',
  kVkR = 'R',
  kVkX = 'X',
  kVkLWin = 91,
  kVkRWin = 92,
  kVkApps = 93,
  kVkNumpad0 = 96,
  kVkNumpad1 = 97,
  kVkMultiply = 106,
  kVkAdd = 107,
  kVkSubtract = 109,
  kVkDecimal = 110,
  kVkDivide = 111,
  kVkF1 = 112,
  kVkF13 = 124,
  kVkNumLock = 144,
  kVkScroll = 145,
  kVkLShift = 160,
  kVkRShift = 161,
  kVkLControl = 162,
  kVkRControl = 163,
  kVkLMenu = 164,
  kVkRMenu = 165,
  kVkOem1 = 186,       // ;:
  kVkOemPlus = 187,
  kVkOemComma = 188,
  kVkOemMinus = 189,
  kVkOemPeriod = 190,
  kVkOem2 = 191,       // /?
  kVkOem3 = 192,       // `~
  kVkOem4 = 219,       // [
  kVkOem5 = 220,       // backslash
  kVkOem6 = 221,       // ]
  kVkOem7 = 222,       // '
  kVkOem102 = 226,     // the extra key beside the left Shift
};

// The eight bindings of the configuration file, in its order, with the
// values of a first start.
struct KeyBindings {
  int jump = kVkSpace;
  int spare = kVkX;  // kept and flushed; triggers nothing
  int left = kVkLeft;
  int right = kVkRight;
  int down = kVkDown;
  int up = kVkUp;
  int pause = kVkQ;
  int save = kVkR;
};

// The value every entry of the key-lock table starts with.
constexpr int kKeyLockStart = 10;

}  // namespace qv
