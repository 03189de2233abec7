#include "platform/sdl/sdl_keys.h"

namespace qv {
namespace {

constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18;
constexpr int kVkLShift = 160, kVkRShift = 161, kVkLControl = 162, kVkRControl = 163, kVkLMenu = 164,
              kVkRMenu = 165;

int VirtualKeyFromCharacter(SDL_Keycode key) {
  if (key >= 'a' && key <= 'z') return 'A' + (key - 'a');
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_DELETE: return 46;
    case SDLK_SEMICOLON: case SDLK_COLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: case SDLK_AT: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: case SDLK_CARET: return 222;
    case SDLK_LESS: return 226;
    default: return 0;
  }
}

int VirtualKeyFromSpecial(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return 124 + (key - SDLK_F13);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_KP_ENTER: return 13;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_PRINTSCREEN: return 44;
    case SDLK_INSERT: return 45;
    case SDLK_LGUI: return 91;
    case SDLK_RGUI: return 92;
    case SDLK_APPLICATION: return 93;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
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
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return 186;
    case SDL_SCANCODE_EQUALS: return 187;
    case SDL_SCANCODE_COMMA: return 188;
    case SDL_SCANCODE_MINUS: return 189;
    case SDL_SCANCODE_PERIOD: return 190;
    case SDL_SCANCODE_SLASH: return 191;
    case SDL_SCANCODE_GRAVE: return 192;
    case SDL_SCANCODE_LEFTBRACKET: return 219;
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_INTERNATIONAL3: return 220;
    case SDL_SCANCODE_RIGHTBRACKET: return 221;
    case SDL_SCANCODE_APOSTROPHE: return 222;
    case SDL_SCANCODE_NONUSBACKSLASH: case SDL_SCANCODE_INTERNATIONAL1: return 226;
    default: return 0;
  }
}

}  // namespace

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
  if (downCount_[vk] < UINT8_MAX) ++downCount_[vk];
  latched_[vk] = true;
}

void KeyState::Release(int vk) {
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
    if (tracked && heldVk_[sc] != 0) return false;
    vk = VirtualKeyFromSdl(e.keysym.sym, sc);
    if (vk == 0) return true;
    if (tracked) heldVk_[sc] = vk;
    keys_.Press(vk);
    if (int generic = GenericVirtualKey(vk)) keys_.Press(generic);
    return true;
  }
  vk = tracked ? heldVk_[sc] : VirtualKeyFromSdl(e.keysym.sym, sc);
  if (tracked) heldVk_[sc] = 0;
  if (vk == 0) return false;
  keys_.Release(vk);
  if (int generic = GenericVirtualKey(vk)) keys_.Release(generic);
  return false;
}

void HeldKeys::ReleaseAll() {
  keys_.ReleaseAll();
  heldVk_.fill(0);
}

void HeldKeys::ReleaseLifted() {
  const Uint8* physical = SDL_GetKeyboardState(nullptr);
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (heldVk_[sc] == 0 || physical[sc]) continue;
    keys_.Release(heldVk_[sc]);
    if (int generic = GenericVirtualKey(heldVk_[sc])) keys_.Release(generic);
    heldVk_[sc] = 0;
  }
}

}  // namespace qv
