/*
 * Turns SDL game-controller events into presses and releases of the bound keys in the shared
 * KeyState. Handle looks up the pad by its instance id and breaks buttons and stick axes down into
 * inputs; SetInput then updates that input's own hold, passing the key its action is bound to at
 * that moment. ReadSticks sends polled positions down the same path as axis events.
 */
#include "platform/sdl/sdl_pad.h"

#include <algorithm>

namespace qv {
namespace {

// The stick counts as pushed beyond 40% of its travel, so a worn stick
// resting off-centre presses nothing.
constexpr int kStickDeadZone = 32767 * 40 / 100;

}  // namespace

GamePads::~GamePads() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

bool GamePads::Handle(const SDL_Event& e, bool focused) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // `which` is a device index in this event but an instance id in the others, so only Add may
      // take it as an index.
      Add(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Remove(e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // An event from a pad not in `pads_` changes nothing, yet still answers true.
      if (Pad* pad = Find(e.cbutton.which)) OnButton(*pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, focused);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = Find(e.caxis.which)) OnAxis(*pad, e.caxis.axis, e.caxis.value, focused);
      return true;
    default:
      return false;
  }
}

void GamePads::ReadSticks(bool focused) {
  for (Pad& pad : pads_) {
    for (SDL_GameControllerAxis axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY})
      OnAxis(pad, static_cast<Uint8>(axis), SDL_GameControllerGetAxis(pad.controller, axis), focused);
  }
}

void GamePads::ForgetHeld() {
  for (Pad& pad : pads_)
    for (ActionHold& hold : pad.held) hold.Forget();
}

void GamePads::Add(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (Find(id)) {
    SDL_GameControllerClose(controller);  // already ours: give back the second reference
    return;
  }
  pads_.push_back(Pad{controller, id, {}});
}

// A pad pulled out lets go of its keys. SDL recentres it first, so this only
// matters where a driver does not.
void GamePads::Remove(SDL_JoystickID id) {
  Pad* pad = Find(id);
  if (!pad) return;
  // Done while the pad is still in `pads_`, since erasing it destroys its holds.
  for (int input = 0; input < kInputCount; ++input) SetInput(*pad, static_cast<Input>(input), false, false);
  SDL_GameControllerClose(pad->controller);
  // The distance from the first element is the index: the third pad gives 2. `pad` must not be
  // used after this.
  pads_.erase(pads_.begin() + (pad - pads_.data()));
}

void GamePads::OnButton(Pad& pad, Uint8 button, bool down, bool focused) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: SetInput(pad, kPadLeft, down, focused); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: SetInput(pad, kPadRight, down, focused); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: SetInput(pad, kPadUp, down, focused); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: SetInput(pad, kPadDown, down, focused); break;
    case SDL_CONTROLLER_BUTTON_A: SetInput(pad, kSouth, down, focused); break;
    case SDL_CONTROLLER_BUTTON_START: SetInput(pad, kStart, down, focused); break;
    case SDL_CONTROLLER_BUTTON_X: SetInput(pad, kWest, down, focused); break;
    default: break;
  }
}

void GamePads::OnAxis(Pad& pad, Uint8 axis, Sint16 value, bool focused) {
  // The limit is 13106 (32767 * 40 / 100, rounded down): 13106 is still at rest, 13107 is pushed.
  // Both directions are set on every reading, so a return to the centre lets go of either one, and
  // a swing across swaps them.
  bool below = value < -kStickDeadZone, above = value > kStickDeadZone;
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    SetInput(pad, kStickLeft, below, focused);
    SetInput(pad, kStickRight, above, focused);
  } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {  // the y axis grows downwards
    SetInput(pad, kStickUp, below, focused);
    SetInput(pad, kStickDown, above, focused);
  }
}

void GamePads::SetInput(Pad& pad, Input input, bool down, bool focused) {
  pad.held[input].Set(keys_, BoundKey(bindings_, ActionOf(input)), down, focused);
}

KeyAction GamePads::ActionOf(Input input) {
  switch (input) {
    case kPadLeft: case kStickLeft: return KeyAction::Left;
    case kPadRight: case kStickRight: return KeyAction::Right;
    case kPadUp: case kStickUp: return KeyAction::Up;
    case kPadDown: case kStickDown: return KeyAction::Down;
    case kSouth: return KeyAction::Jump;
    case kStart: return KeyAction::Pause;
    // An input added to the enum without a case of its own would end up here too.
    default: return KeyAction::Save;  // west
  }
}

// Null when no pad has this id. The pointer goes stale once `pads_` grows or loses a pad.
GamePads::Pad* GamePads::Find(SDL_JoystickID id) {
  auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  return it == pads_.end() ? nullptr : &*it;
}

}  // namespace qv
