// Inputs that stand for the game's actions rather than for keys (a pad's buttons, the page's
// touch buttons): each presses the key the user bound to its action, in the same KeyState as
// the keyboard, so both count through the one key query.
#pragma once

#include "core/keys.h"
#include "platform/sdl/sdl_keys.h"

namespace qv {

enum class KeyAction { Left, Right, Up, Down, Jump, Pause, Save };
constexpr int kKeyActionCount = 7;

// The code bound to an action.
int BoundKey(const KeyBindings& keys, KeyAction action);

// One such input. It keeps the code it went down with, so its release lets go of that key even
// if the bindings changed meanwhile.
class ActionHold {
 public:
  // Like a key: a press needs the window's focus, a release always counts.
  void Set(KeyState& keys, int vk, bool down, bool focused);
  void Forget() { heldVk_ = 0; }  // the KeyState was emptied
  bool held() const { return heldVk_ != 0; }

 private:
  int heldVk_ = 0;
};

}  // namespace qv
