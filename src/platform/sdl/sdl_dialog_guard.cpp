#include "platform/sdl/sdl_dialog_guard.h"

namespace qv {

namespace {

// Differs #27: keeps every event except the close requests queued after the dialog opened.
int KeepAllButLaterCloseRequests(void* dialogOpened, SDL_Event* e) {
  bool close = e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE);
  return close && e->common.timestamp > *static_cast<const Uint32*>(dialogOpened) ? 0 : 1;
}

}  // namespace

void SdlDialogGuard::Opened() {
  SDL_PumpEvents();
  opened_ = SDL_GetTicks();
}

void SdlDialogGuard::KeepAnswering() {
  SDL_PumpEvents();
  SDL_FilterEvents(KeepAllButLaterCloseRequests, &opened_);
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);  // a long dialog must not fill the queue
}

}  // namespace qv
