/*
 * Runs the editor's window on SDL and puts the editor's questions to the user. NextTurn drains
 * SDL's event queue into a fresh EditorInput, while focus, pointer position, held buttons and held
 * keys live on in members between turns. PresentWindow uploads the finished picture to a texture
 * that is kept, so an uncovered window needs no new drawing. Questions go to the desktop dialogs
 * first, and two of them can fall back to an SDL message box; AfterDialog then clears the held
 * input.
 */
#include "platform/sdl/sdl_editor_host.h"

#include <stdexcept>

#include "core/keys.h"
#include "platform/posix/clock.h"
#include "platform/posix/stop_signals.h"
#include "platform/sdl/sdl_window.h"

namespace qv {

namespace {
constexpr int kStartWidth = 1024, kStartHeight = 720;
constexpr const char* kCaption = "Quorvelin editor";

// The result indexes the button arrays, so a button without a place in them gives -1 and NextTurn
// drops its event.
int ButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return kButtonLeft;
    case SDL_BUTTON_MIDDLE: return kButtonMiddle;
    case SDL_BUTTON_RIGHT: return kButtonRight;
    default: return -1;
  }
}
}  // namespace

SdlEditorWindow::SdlEditorWindow(SdlSound& sound) : sound_(sound) {
  UseSoftwarePresentation();  // as the player's window: far less memory, threads and idle work than OpenGL
  // SIGTERM and SIGINT ask as a close request does; a hang-up keeps the edits in the recovery file.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // This and the hint come before SDL_Init, which would otherwise install SDL's own handlers for
  // SIGINT and SIGTERM.
  CatchStopSignals();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("no video: ") + SDL_GetError());
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStartWidth, kStartHeight,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, 640, 400);
  SDL_StopTextInput();  // typed text is wanted only while a header item is edited
  sound_.Open();
}

// SdlEditorHost declares its sound before its window, so sound_ is still alive here. The texture
// belongs to the renderer and must go before it.
SdlEditorWindow::~SdlEditorWindow() {
  sound_.Shut();  // the device closes before the window and SDL go
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

// Returns true in every case: a close request or hang-up is only noted in the input, and the
// caller decides what to do about it.
bool SdlEditorWindow::NextTurn(EditorInput& in, bool playTesting) {
  in = EditorInput{};
  Uint16 keyMods = 0;  // the modifiers each key went down with, for keys sent without the modifier's own event
  switch (TakeStopRequest()) {
    case StopRequest::None: break;
    case StopRequest::Close: ++in.closeRequests; break;
    case StopRequest::HangUp: in.hungUp = true; break;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: ++in.closeRequests; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
        // The editor draws only when something changed: an uncovered window shows its last picture again.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED && texture_) {
          SDL_RenderClear(renderer_);
          SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
          SDL_RenderPresent(renderer_);
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          focused_ = false;
          // Releases made while another window has the focus may not reach this one, so nothing
          // may stay held.
          heldKeys_.ReleaseAll();
          for (bool& b : buttons_) b = false;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        heldKeys_.Handle(e.key);
        if (e.type != SDL_KEYDOWN) break;
        // Key repeats are SDL_KEYDOWN events too, so a held key is pushed again for each of them.
        keyMods |= e.key.keysym.mod;
        int vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        if (int generic = GenericVirtualKey(vk)) vk = generic;
        // In a play-test only Escape goes to the editor; the game sees the keys through heldKeys_
        // and QueryKey.
        if (vk > 0 && (!playTesting || vk == kVkEscape)) in.keys.push_back(vk);
        break;
      }
      case SDL_TEXTINPUT: in.text += e.text.text; break;
      case SDL_MOUSEMOTION:
        mouseX_ = e.motion.x;
        mouseY_ = e.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = ButtonOf(e.button.button);
        if (b < 0) break;
        mouseX_ = e.button.x;
        mouseY_ = e.button.y;
        // A press is kept apart from the held state: a click that goes down and up within one turn
        // leaves down false but pressed true, so it is not lost.
        if (e.type == SDL_MOUSEBUTTONDOWN) in.pressed[b] = true;
        buttons_[b] = e.type == SDL_MOUSEBUTTONDOWN;
        break;
      }
      // Flipped scrolling reports the opposite sign: a flipped y of -1 counts as +1, like an
      // ordinary step the same way.
      case SDL_MOUSEWHEEL: in.wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y; break;
      default: break;
    }
  }
  for (int b = 0; b < kButtons; ++b) in.down[b] = buttons_[b];
  in.mouseX = mouseX_;
  in.mouseY = mouseY_;
  // These are window units, as in the mouse events, and not pixels, which can be finer on a
  // high-density display.
  SDL_GetWindowSize(window_, &in.width, &in.height);
  // SDL_GetModState tells the state after the whole queue was read. If Ctrl+S was pressed and let
  // go within one turn, it no longer has Ctrl, but keyMods does.
  const unsigned mod = static_cast<unsigned>(SDL_GetModState()) | keyMods;
  in.ctrl = (mod & KMOD_CTRL) != 0;
  in.shift = (mod & KMOD_SHIFT) != 0;
  in.alt = (mod & KMOD_ALT) != 0;
  // Space is read as a held state, so it stays set in turns without a key event.
  in.space = focused_ && SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_SPACE] != 0;
  return true;
}

void SdlEditorWindow::PresentWindow(const Surface& window) {
  // The texture is made anew only when the size changes. If making it fails, texture_ is null and
  // the next picture tries again.
  if (!texture_ || textureW_ != window.width || textureH_ != window.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, window.width,
                                 window.height);
    textureW_ = window.width;
    textureH_ = window.height;
  }
  if (!texture_) return;
  // Rows are packed at four bytes a pixel, so a picture 1024 wide has a pitch of 4096 bytes.
  SDL_UpdateTexture(texture_, nullptr, window.pixels.data(), window.width * 4);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  firstFrameTrace_.FrameShown();
  // An effect requested while the picture was being made starts once that picture is shown.
  sound_.StartRequestedEffect();
}

SdlEditorHost::SdlEditorHost() {
  files_.SetProblemSink([this](const std::string& text) { host_.ReportProblem(text); });
}

// Only 1 saves and only 0 discards; any other answer cancels, so the edits are not dropped by
// accident.
SaveAnswer SdlEditorHost::AskSaveChanges(const std::string& fileName) {
  const std::string text = fileName + " has unsaved changes. Save them before closing?";
  int answer = dialogs_.AskYesNoCancel(text, kCaption);
  if (answer == -2) {
    // No GTK: SDL's own box asks the same.
    const SDL_MessageBoxButtonData buttons[] = {{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, -1, "Cancel"},
                                                {0, 0, "No"},
                                                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"}};
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING, window_.sdlWindow(), kCaption, text.c_str(), 3, buttons,
                                    nullptr};
    // If this box fails as well, the answer is Cancel.
    if (SDL_ShowMessageBox(&box, &answer) != 0) answer = -1;
    // SDL's box knows nothing of DialogOwner, so the clean-up is called by hand.
    window_.AfterDialog();
  }
  return answer == 1 ? SaveAnswer::Save : answer == 0 ? SaveAnswer::Discard : SaveAnswer::Cancel;
}

// Only 1 is a yes; a cancelled or failed question counts as no.
bool SdlEditorHost::AskYesNo(const std::string& question) {
  int answer = dialogs_.AskYesNoCancel(question, kCaption);
  if (answer == -2) {
    const SDL_MessageBoxButtonData buttons[] = {{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
                                                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"}};
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING, window_.sdlWindow(), kCaption, question.c_str(), 2,
                                    buttons, nullptr};
    if (SDL_ShowMessageBox(&box, &answer) != 0) answer = 0;
    window_.AfterDialog();
  }
  return answer == 1;
}

// There is no SDL box here: -2 counts as no, like any answer but 1.
bool SdlEditorHost::AskOpenRecovered(const std::string& fileName, const std::string& recoveredName) {
  const std::string text = "The editor ended with unsaved changes to " + fileName + "; they were kept in " +
                           recoveredName + ". Open them?";
  return dialogs_.AskYesNoCancel(text, kCaption) == 1;
}

void SdlEditorWindow::SetTextInput(bool on) {
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

void SdlEditorWindow::SetCaption(const std::string& utf8) { SDL_SetWindowTitle(window_, WindowCaption(utf8).c_str()); }

// Marks the time by which KeepAnswering tells earlier close requests, which still count, from
// later ones.
void SdlEditorWindow::BeforeDialog() { dialogGuard_.Opened(); }

// Keys and buttons let go while the dialog was up are up now.
void SdlEditorWindow::AfterDialog() {
  // This throws away queued key and button events, releases included, so whatever was held before
  // the dialog has to be let go by hand below.
  dialogGuard_.KeepAnswering();
  heldKeys_.ReleaseAll();
  for (bool& b : buttons_) b = false;
}

// Without the qv:: the call would find this member and recurse without end.
uint32_t SdlEditorWindow::TimeOfDaySeed() { return qv::TimeOfDaySeed(); }

}  // namespace qv
