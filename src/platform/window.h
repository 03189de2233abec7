// The game's window: shown, captioned, given its picture; closed for good at the end.
#pragma once

#include <functional>
#include <string>

#include "core/surface.h"

namespace qv {

class Window {
 public:
  virtual ~Window() = default;
  virtual void ShowWindow() = 0;                         // show it; showing twice changes nothing
  virtual void SetCaption(const std::string& utf8) = 0;  // window caption
  virtual void SetIcon(const Surface& icon) = 0;         // window icon from a picture
  virtual void CloseWindow() = 0;                        // the window goes away for good
  virtual bool IsWindowOpen() = 0;                       // not yet closed
  virtual void Present(const Surface& backBuffer) = 0;   // copy the 224x224 back buffer to the window
  // Runs `lastChance` and ends the program when the window's display goes away for good; empty: no longer.
  virtual void OnDisplayLost(std::function<void()> lastChance) { (void)lastChance; }
};

}  // namespace qv
