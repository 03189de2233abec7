// Game pads as keys: the D-pad and the left stick stand for the keys bound to
// left, right, up and down, south (A) for jump, Start for pause and west (X)
// for save (action_keys.h).
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "core/keys.h"
#include "platform/sdl/action_keys.h"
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
  // The left sticks' positions read as they are now. The browser's driver reports a stick only
  // when it moves and SDL takes the first report for the stick's rest, sending no event for
  // it: a stick pushed at once to its edge after the pad came would press nothing.
  void ReadSticks(bool focused);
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
    std::array<ActionHold, kInputCount> held{};
  };

  void Add(int deviceIndex);
  void Remove(SDL_JoystickID id);
  void OnButton(Pad& pad, Uint8 button, bool down, bool focused);
  void OnAxis(Pad& pad, Uint8 axis, Sint16 value, bool focused);
  void SetInput(Pad& pad, Input input, bool down, bool focused);
  static KeyAction ActionOf(Input input);
  Pad* Find(SDL_JoystickID id);

  KeyState& keys_;
  KeyBindings bindings_;
  std::vector<Pad> pads_;
};

}  // namespace qv
