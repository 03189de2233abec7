// Everything the user and the outside world tell the game: window events,
// focus, keys, dropped files, and the seed the clock gave. A recorder of
// sessions wraps this service (and the dialogs) whole, so every verb is pure:
// a new one cannot slip past it.
#pragma once

#include <cstdint>
#include <string>

#include "core/keys.h"

namespace qv {

class Input {
 public:
  virtual ~Input() = default;
  virtual int PumpEvents() = 0;       // run pending events; returns the close requests seen
  virtual bool IsWindowActive() = 0;  // does our window have keyboard focus?
  // A file dropped on the window, oldest first; empty when none is waiting.
  virtual std::string TakeDroppedFile() = 0;
  // Windows virtual-key code: down now, or pressed since the previous query of that key.
  virtual bool QueryKey(int vk) = 0;
  // The virtual-key codes a game pad's directions and buttons stand for.
  virtual void SetPadBindings(const KeyBindings& keys) = 0;
  virtual uint32_t TimeOfDaySeed() = 0;  // seed for the random generator
};

}  // namespace qv
