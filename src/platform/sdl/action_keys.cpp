/*
 * Turns a game action into its bound key code, and passes presses and releases of such inputs on
 * to the shared KeyState.
 */
#include "platform/sdl/action_keys.h"

namespace qv {

int BoundKey(const KeyBindings& keys, KeyAction action) {
  switch (action) {
    case KeyAction::Left: return keys.left;
    case KeyAction::Right: return keys.right;
    case KeyAction::Up: return keys.up;
    case KeyAction::Down: return keys.down;
    case KeyAction::Jump: return keys.jump;
    case KeyAction::Pause: return keys.pause;
    case KeyAction::Save: return keys.save;
  }
  return 0;
}

void ActionHold::Set(KeyState& keys, int vk, bool down, bool focused) {
  // Repeated reports of the same state end here, so one press gets one release.
  if (down == held()) return;
  if (!down) {
    keys.Release(heldVk_);
    heldVk_ = 0;
    return;
  }
  if (!focused || vk <= 0 || vk >= KeyState::kCodes) return;
  heldVk_ = vk;
  keys.Press(vk);
}

}  // namespace qv
