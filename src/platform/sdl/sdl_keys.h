// SDL key events turned into Windows virtual-key codes, and the per-key state
// the key query reads: down now, or pressed since the previous query.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace qv {

// The virtual-key code of a key, 0 when it has none. The keycode (the key's
// meaning in the current layout) decides first, as on Windows; the scancode
// (its place) stands in for letters and digits of layouts that give them no
// Latin keycode. Left and right modifiers get their own codes (160..165).
int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);

// Shift, Ctrl and Alt for a left or right modifier's code (160..165), else 0:
// the generic code is down while either of its two keys is.
int GenericVirtualKey(int vk);

class KeyState {
 public:
  static constexpr int kCodes = 256;

  void Press(int vk);    // one key went down (not an auto-repeat)
  void Release(int vk);  // one key went up
  // Down now, or pressed since the previous query of this code; the query
  // uses up the memory of the press. Codes outside 0..255 answer false.
  bool Query(int vk);
  void ClearLatches();   // forget presses not yet queried
  void ReleaseAll();     // every key up and every press forgotten

 private:
  static bool Valid(int vk) { return vk > 0 && vk < kCodes; }
  // Two physical keys can share a code (both Enter keys, both Shift keys for 16).
  std::array<uint8_t, kCodes> downCount_{};
  std::array<bool, kCodes> latched_{};
};

// F11, or Alt with either Enter: switches between the window and fullscreen.
bool IsFullscreenToggle(const SDL_Keysym& key);

// The window's key events fed into a KeyState. The code each held key went down
// with is kept, so its release matches even if the layout changed meanwhile.
class HeldKeys {
 public:
  explicit HeldKeys(KeyState& keys) : keys_(keys) {}

  // One key event, auto-repeats left out; true when a key went down that was up.
  bool Handle(const SDL_KeyboardEvent& e);
  void ReleaseAll();     // every key up, every press forgotten
  void ReleaseLifted();  // the keys that went up while another window had the keyboard

 private:
  KeyState& keys_;
  std::array<int, SDL_NUM_SCANCODES> heldVk_{};
};

}  // namespace qv
