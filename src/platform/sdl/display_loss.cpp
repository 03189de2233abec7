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

std::function<int()>& Then() {
  static std::function<int()> then;
  return then;
}

// Xlib ends the process when this returns; it does not, and nothing more is drawn.
int OnDisplayLost(Display*) {
  std::fprintf(stderr, "quorvelin: the connection to the display was lost\n");
  if (LastChance()) LastChance()();
  const int status = Then() ? Then()() : 0;
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

void WatchX11Display(std::function<void()> lastChance) {
  LastChance() = std::move(lastChance);
  XSetIOErrorHandler(OnDisplayLost);
}

void AfterDisplayLoss(std::function<int()> then) { Then() = std::move(then); }

void WatchX11DisplayAgain() {
  if (LastChance()) XSetIOErrorHandler(OnDisplayLost);
}

}  // namespace qv
