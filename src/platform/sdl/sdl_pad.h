// Game pads as keys: the D-pad and the left stick stand for the keys bound to
// left, right, up and down, south (A) for jump, Start for pause and west (X)
// for save. A pad input presses and releases its key's code in the same
// KeyState as the keyboard, so both count through the one key query.
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "core/keys.h"
#include "platform/sdl/sdl_keys.h"

namespace qv {

class GamePads {
 public:
  explicit GamePads(KeyState& keys) : keys_(keys) {}
  ~GamePads();
  GamePads(const GamePads&) = delete;
  GamePads& operator=(const GamePads&) = delete;

  void SetBindings(const KeyBindings& bindings) { bindings_ = bindings; }
  // Takes a game-controller event (pads come and go, buttons, axes); presses
  // count only while `focused`. False for an event of any other kind.
  bool Handle(const SDL_Event& e, bool focused);
  // The KeyState was emptied: no pad input holds a key any more.
  void ForgetHeld();
  size_t count() const { return pads_.size(); }

 private:
  enum Input {
    kPadLeft, kPadRight, kPadUp, kPadDown,
    kStickLeft, kStickRight, kStickUp, kStickDown,
    kSouth, kStart, kWest,
    kInputCount
  };
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::array<int, kInputCount> heldVk{};  // the code each held input went down with
  };

  void Add(int deviceIndex);
  void Remove(SDL_JoystickID id);
  void OnButton(Pad& pad, Uint8 button, bool down, bool focused);
  void OnAxis(Pad& pad, Uint8 axis, Sint16 value, bool focused);
  void SetInput(Pad& pad, Input input, bool down, bool focused);
  int CodeFor(Input input) const;
  Pad* Find(SDL_JoystickID id);

  KeyState& keys_;
  KeyBindings bindings_;
  std::vector<Pad> pads_;
};

}  // namespace qv
