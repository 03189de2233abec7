/*
 * Turns SDL keys into virtual-key codes and keeps count of which codes are down. A key is looked
 * up by its character, then as a special key, then by its place on the keyboard. HeldKeys
 * remembers the code each scancode went down with and passes presses and releases to KeyState,
 * adding the generic code for a left or right modifier. KeyState counts the holders of a code and
 * latches presses until they are queried.
 */
#include "platform/sdl/sdl_keys.h"

#include "core/keys.h"

namespace qv {
namespace {

int VirtualKeyFromCharacter(SDL_Keycode key) {
  // Letter codes are the capital letters' ASCII values, while SDL's keycodes are the small ones:
  // 'c' gives 'A' + 2, which is 'C'. Digits are the same in both.
  if (key >= 'a' && key <= 'z') return 'A' + (key - 'a');
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN: return kVkReturn;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_DELETE: return kVkDelete;
    // Some layouts have the colon, at sign or caret as a key's unshifted character; these share
    // the code of a neighbouring case.
    case SDLK_SEMICOLON: case SDLK_COLON: return kVkOem1;
    case SDLK_EQUALS: return kVkOemPlus;
    case SDLK_COMMA: return kVkOemComma;
    case SDLK_MINUS: return kVkOemMinus;
    case SDLK_PERIOD: return kVkOemPeriod;
    case SDLK_SLASH: return kVkOem2;
    case SDLK_BACKQUOTE: case SDLK_AT: return kVkOem3;
    case SDLK_LEFTBRACKET: return kVkOem4;
    case SDLK_BACKSLASH: return kVkOem5;
    case SDLK_RIGHTBRACKET: return kVkOem6;
    case SDLK_QUOTE: case SDLK_CARET: return kVkOem7;
    case SDLK_LESS: return kVkOem102;
    default: return 0;
  }
}

int VirtualKeyFromSpecial(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + (key - SDLK_F1);
  // F13 to F24 need their own range because SDL's keycodes for them do not follow on from F12.
  if (key >= SDLK_F13 && key <= SDLK_F24) return kVkF13 + (key - SDLK_F13);
  // SDL places keypad 0 after 9, so it has its own case below. Keypad 4 gives kVkNumpad1 + 3; Num
  // Lock is not looked at.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_KP_0: return kVkNumpad0;
    case SDLK_KP_MULTIPLY: return kVkMultiply;
    case SDLK_KP_PLUS: return kVkAdd;
    case SDLK_KP_MINUS: return kVkSubtract;
    case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return kVkDecimal;
    case SDLK_KP_DIVIDE: return kVkDivide;
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_PAUSE: return kVkPause;
    case SDLK_CAPSLOCK: return kVkCapital;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_PRINTSCREEN: return kVkSnapshot;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_LGUI: return kVkLWin;
    case SDLK_RGUI: return kVkRWin;
    case SDLK_APPLICATION: return kVkApps;
    case SDLK_NUMLOCKCLEAR: return kVkNumLock;
    case SDLK_SCROLLLOCK: return kVkScroll;
    case SDLK_LSHIFT: return kVkLShift;
    case SDLK_RSHIFT: return kVkRShift;
    case SDLK_LCTRL: return kVkLControl;
    case SDLK_RCTRL: return kVkRControl;
    case SDLK_LALT: return kVkLMenu;
    case SDLK_RALT: return kVkRMenu;
    default: return 0;
  }
}

// Where the keycode is no Latin character (Cyrillic, Greek, ... layouts) the
// key's place on a US keyboard decides, which is what Windows reports there.
int VirtualKeyFromPlace(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  switch (sc) {
    // In SDL's scancodes 0 comes after 9, so the digit formula above can't cover it.
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return kVkOem1;
    case SDL_SCANCODE_EQUALS: return kVkOemPlus;
    case SDL_SCANCODE_COMMA: return kVkOemComma;
    case SDL_SCANCODE_MINUS: return kVkOemMinus;
    case SDL_SCANCODE_PERIOD: return kVkOemPeriod;
    case SDL_SCANCODE_SLASH: return kVkOem2;
    case SDL_SCANCODE_GRAVE: return kVkOem3;
    case SDL_SCANCODE_LEFTBRACKET: return kVkOem4;
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_INTERNATIONAL3: return kVkOem5;
    case SDL_SCANCODE_RIGHTBRACKET: return kVkOem6;
    case SDL_SCANCODE_APOSTROPHE: return kVkOem7;
    case SDL_SCANCODE_NONUSBACKSLASH: case SDL_SCANCODE_INTERNATIONAL1: return kVkOem102;
    default: return 0;
  }
}

}  // namespace

// On a French layout the key marked é has no character or special code, so its place, that of the
// US 2, gives '2'; the key marked A gives 'A' from its character although it sits at the US Q.
int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode) {
  if (int vk = VirtualKeyFromCharacter(key)) return vk;
  if (int vk = VirtualKeyFromSpecial(key)) return vk;
  return VirtualKeyFromPlace(scancode);
}

int GenericVirtualKey(int vk) {
  switch (vk) {
    case kVkLShift: case kVkRShift: return kVkShift;
    case kVkLControl: case kVkRControl: return kVkControl;
    case kVkLMenu: case kVkRMenu: return kVkMenu;
    default: return 0;
  }
}

void KeyState::Press(int vk) {
  if (!Valid(vk)) return;
  // The count stops at 255 instead of wrapping to 0, which would read as up.
  if (downCount_[vk] < UINT8_MAX) ++downCount_[vk];
  // Remembers a tap that is over before the next query: that query answers true and the one after
  // it false.
  latched_[vk] = true;
}

void KeyState::Release(int vk) {
  // A release without a counted press is ignored, such as one arriving after ReleaseAll; the
  // unsigned count would otherwise wrap to 255 and the key would stick.
  if (!Valid(vk) || downCount_[vk] == 0) return;
  --downCount_[vk];
}

bool KeyState::Query(int vk) {
  if (!Valid(vk)) return false;
  bool answer = downCount_[vk] > 0 || latched_[vk];
  latched_[vk] = false;
  return answer;
}

void KeyState::ClearLatches() { latched_.fill(false); }

void KeyState::ReleaseAll() {
  downCount_.fill(0);
  latched_.fill(false);
}

bool IsFullscreenToggle(const SDL_Keysym& key) {
  if (key.sym == SDLK_F11) return true;
  bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
  return enter && (key.mod & KMOD_ALT) != 0;
}

bool HeldKeys::Handle(const SDL_KeyboardEvent& e) {
  SDL_Scancode sc = e.keysym.scancode;
  bool tracked = sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES;
  int vk = 0;
  if (e.type == SDL_KEYDOWN) {
    // A scancode that already holds a code is auto-repeating; counting it again would need more
    // releases than will come.
    if (tracked && heldVk_[sc] != 0) return false;
    vk = VirtualKeyFromSdl(e.keysym.sym, sc);
    if (vk == 0) return true;
    if (tracked) heldVk_[sc] = vk;
    keys_.Press(vk);
    // With both Shift keys down the generic count is 2, so letting one go leaves Shift down.
    if (int generic = GenericVirtualKey(vk)) keys_.Press(generic);
    return true;
  }
  // Uses the code recorded at the press. Looking it up afresh after a layout change could release
  // another code and leave the first one down.
  vk = tracked ? heldVk_[sc] : VirtualKeyFromSdl(e.keysym.sym, sc);
  if (tracked) heldVk_[sc] = 0;
  if (vk == 0) return false;
  keys_.Release(vk);
  if (int generic = GenericVirtualKey(vk)) keys_.Release(generic);
  return false;
}

void HeldKeys::ReleaseAll() {
  keys_.ReleaseAll();
  // Cleared along with the counts: a stale entry would make the next press look like an
  // auto-repeat and be dropped.
  heldVk_.fill(0);
}

void HeldKeys::ReleaseLifted() {
  const Uint8* physical = SDL_GetKeyboardState(nullptr);
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    // Lets go just of recorded keys that SDL now reports as up; those still held stay down.
    // Presses not yet queried remain latched.
    if (heldVk_[sc] == 0 || physical[sc]) continue;
    keys_.Release(heldVk_[sc]);
    if (int generic = GenericVirtualKey(heldVk_[sc])) keys_.Release(generic);
    heldVk_[sc] = 0;
  }
}

}  // namespace qv
