#include "platform/sdl/display_loss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qv {
namespace {

std::function<void()>& LastChance() {
  static std::function<void()> lastChance;
  return lastChance;
}

// Xlib ends the process when this returns; it does not, and nothing more is drawn.
int OnDisplayLost(Display*) {
  std::fprintf(stderr, "quorvelin: the connection to the display was lost\n");
  if (LastChance()) LastChance()();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

void WatchX11Display(std::function<void()> lastChance) {
  LastChance() = std::move(lastChance);
  XSetIOErrorHandler(OnDisplayLost);
}

void WatchX11DisplayAgain() {
  if (LastChance()) XSetIOErrorHandler(OnDisplayLost);
}

}  // namespace qv
