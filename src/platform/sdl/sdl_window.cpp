#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "core/escaped_text.h"
#include "core/game.h"
#include "platform/posix/clock.h"
#include "platform/posix/screenshot_files.h"
#include "platform/posix/stop_signals.h"
#include "platform/sdl/sdl_screenshot.h"
#include "platform/sdl/display_loss.h"

namespace qv {
namespace {

// The window fits about two thirds of the desktop's height.
int DefaultScale() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
  int scale = mode.h * 2 / 3 / kViewSize;
  return scale < 1 ? 1 : scale;
}

bool Set(const char* name) {
  const char* value = SDL_getenv(name);
  return value && *value;
}

}  // namespace

std::string WindowCaption(const std::string& utf8) {
  if (utf8.size() <= kMaxCaptionBytes) return utf8;
  const std::string ellipsis = "\u2026";
  size_t cut = kMaxCaptionBytes - ellipsis.size();
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return utf8.substr(0, cut) + ellipsis;
}

void UseSoftwarePresentation() {
  // The picture is small: SDL's own renderer draws it cheaply and starts without loading
  // OpenGL, which takes longer than the whole start of the game. SDL_RENDER_DRIVER overrides.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SdlWindow::SdlWindow(SdlWindowOptions options, SdlSound& sound)
    : sound_(sound),
      scaleOption_(options.scale),
      fullscreenOption_(options.fullscreen),
      pads_(std::make_unique<GamePads>(keys_)) {
  // Differs #28: without a display SDL falls back to its offscreen driver, and the game would run unseen.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("SDL_VIDEODRIVER"))
    throw std::runtime_error("no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
  // A click on the close box is then exactly one close request, not a close plus a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SIGTERM, SIGINT and a hang-up are close requests that wait out a dialog; SDL's own
  // handlers would turn them into events that a dialog drops.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchStopSignals();
  UseSoftwarePresentation();
  // Pad events always reach us; whether they count is our own focus test, as for keys.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

// Not in the constructor: a second instance must leave before any window or sound device exists.
void SdlWindow::Start() {
  if (started_) return;
  started_ = true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot start video: ") + SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) SDL_ClearError();  // no sound device: the game runs silently
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_ClearError();  // then the keyboard alone
  scale_ = scaleOption_ > 0 ? scaleOption_ : DefaultScale();
  CreateWindow(fullscreenOption_);
  neverWindowed_ = fullscreenOption_;
  // Keys are polled; no text input or input method is wanted.
  SDL_StopTextInput();
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  sound_.Open();
}

SdlWindow::~SdlWindow() {
  if (started_) CloseWindow();
  pads_.reset();
}

void SdlWindow::CreateWindow(bool fullscreen) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int size = kViewSize * scale_;
  window_ = SDL_CreateWindow(kProgramName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size, size, flags);
  if (!window_) throw std::runtime_error(std::string("cannot create the window: ") + SDL_GetError());
  if (UseWindowSurface()) return;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "quorvelin: cannot draw into the window: %s\n", SDL_GetError());
    return;
  }
  // The picture keeps its 224x224 pixels, scaled by whole numbers and centred on black.
  SDL_RenderSetLogicalSize(renderer_, kViewSize, kViewSize);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  // A texture in the window's own layout is drawn by a plain copy; in any
  // other SDL converts every pixel of every frame, at several times the cost.
  textureFormat_ = SDL_PIXELFORMAT_XBGR8888;
  Uint32 windowFormat = SDL_GetWindowPixelFormat(window_);
  if (windowFormat == SDL_PIXELFORMAT_XRGB8888 || windowFormat == SDL_PIXELFORMAT_ARGB8888) textureFormat_ = windowFormat;
  swapRedBlue_ = textureFormat_ != SDL_PIXELFORMAT_XBGR8888;
  SDL_RendererInfo info {};
  softwareRenderer_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  MakeTexture(1);
}

namespace {

uint32_t SwapRedBlue(uint32_t p) { return (p & 0x0000FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu); }

// One row of the picture, each pixel repeated `k` times; a fixed count lets
// the compiler write the repeats as plain stores.
template <int k, bool swap>
void WidenRow(const uint32_t* in, uint32_t* out) {
  for (int x = 0; x < kViewSize; ++x) {
    const uint32_t p = swap ? SwapRedBlue(in[x]) : in[x];
    for (int i = 0; i < k; ++i) out[x * k + i] = p;
  }
}

template <bool swap>
void WidenRowBy(int k, const uint32_t* in, uint32_t* out) {
  switch (k) {
    case 1: return WidenRow<1, swap>(in, out);
    case 2: return WidenRow<2, swap>(in, out);
    case 3: return WidenRow<3, swap>(in, out);
    case 4: return WidenRow<4, swap>(in, out);
    default:
      for (int x = 0; x < kViewSize; ++x) {
        const uint32_t p = swap ? SwapRedBlue(in[x]) : in[x];
        std::fill(out + x * k, out + (x + 1) * k, p);
      }
  }
}

// Window layouts the picture is written into directly; true when red and blue swap places.
bool DirectLayout(Uint32 format, bool& swap) {
  swap = format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888;
  return swap || format == SDL_PIXELFORMAT_XBGR8888 || format == SDL_PIXELFORMAT_ABGR8888;
}
}  // namespace

// Drawing on the processor, SDL's renderer is itself a copy into the window's
// surface: writing the scaled picture straight into that surface spares a
// full-size copy and a clear in every frame. Where the window has no such
// surface (or another layout, or another renderer is asked for), the renderer draws.
bool SdlWindow::UseWindowSurface() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (!driver || std::strcmp(driver, "software") != 0) return false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  bool swap = false;
  if (!surface || !DirectLayout(surface->format->format, swap)) {
    SDL_ClearError();
    return false;
  }
  direct_ = true;
  return true;
}

// The picture at the largest whole-number scale that fits, centred on black.
void SdlWindow::DrawIntoWindowSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  bool swap = false;
  if (!surface || !DirectLayout(surface->format->format, swap)) return;
  const int k = std::max(std::min(surface->w, surface->h) / kViewSize, 1);
  const int size = kViewSize * k;
  const int x0 = (surface->w - size) / 2, y0 = (surface->h - size) / 2;
  if (x0 < 0 || y0 < 0) return;  // smaller than the picture itself
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (surface->w != size || surface->h != size) {
    const SDL_Rect bars[] = {{0, 0, surface->w, y0},
                             {0, y0 + size, surface->w, surface->h - y0 - size},
                             {0, y0, x0, size},
                             {x0 + size, y0, surface->w - x0 - size, size}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  auto* base = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y0) * surface->pitch + x0 * 4;
  const size_t rowBytes = static_cast<size_t>(size) * sizeof(uint32_t);
  for (int y = 0; y < kViewSize; ++y) {
    const uint32_t* in = &lastFrame_[static_cast<size_t>(y) * kViewSize];
    uint8_t* first = base + static_cast<ptrdiff_t>(y) * k * surface->pitch;
    if (swap) WidenRowBy<true>(k, in, reinterpret_cast<uint32_t*>(first));
    else WidenRowBy<false>(k, in, reinterpret_cast<uint32_t*>(first));
    for (int r = 1; r < k; ++r) std::memcpy(first + static_cast<ptrdiff_t>(r) * surface->pitch, first, rowBytes);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

void SdlWindow::MakeTexture(int scale) {
  if (texture_) SDL_DestroyTexture(texture_);
  textureScale_ = scale;
  texture_ = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, kViewSize * scale,
                               kViewSize * scale);
  if (!texture_ && scale != 1) {
    softwareRenderer_ = false;  // no room for a large texture: SDL scales the small one from now on
    return MakeTexture(1);
  }
  if (!texture_) return;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  // The picture is opaque whatever its top byte holds, also in a layout with alpha.
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
}

// Drawing on the processor, SDL scales a texture pixel by pixel in every frame;
// a texture already at the window's whole-number scale, filled here a row at a
// time, is drawn by a plain copy. On a graphics card the small texture is cheaper.
int SdlWindow::WantedTextureScale() {
  if (!softwareRenderer_) return 1;
  float sx = 1, sy = 1;
  SDL_RenderGetScale(renderer_, &sx, &sy);
  int k = static_cast<int>(sx);
  if (k < 1 || k > kMaxTextureScale || sx != static_cast<float>(k) || sy != sx) return 1;
  return k;
}

void SdlWindow::UploadFrame() {
  if (!texture_) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  const int k = textureScale_;
  const size_t rowBytes = static_cast<size_t>(kViewSize) * k * sizeof(uint32_t);
  for (int y = 0; y < kViewSize; ++y) {
    const uint32_t* in = &lastFrame_[static_cast<size_t>(y) * kViewSize];
    auto* first = static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * k * pitch;
    if (swapRedBlue_) WidenRowBy<true>(k, in, reinterpret_cast<uint32_t*>(first));
    else WidenRowBy<false>(k, in, reinterpret_cast<uint32_t*>(first));
    for (int r = 1; r < k; ++r) std::memcpy(first + static_cast<ptrdiff_t>(r) * pitch, first, rowBytes);
  }
  SDL_UnlockTexture(texture_);
}

void SdlWindow::ShowWindow() {
  Start();
  if (!window_) return;
  SDL_ShowWindow(window_);
  ShowLastFrame();
}

// Differs #22: X refuses a caption of many megabytes and ends the program; the field keeps the whole title.
void SdlWindow::SetCaption(const std::string& utf8) {
  caption_ = utf8;
  Start();
  if (window_) SDL_SetWindowTitle(window_, WindowCaption(utf8).c_str());
}

void SdlWindow::SetIcon(const Surface& icon) {
  Start();
  if (!window_ || icon.width <= 0 || icon.height <= 0) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return;
  for (int y = 0; y < icon.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < icon.width; ++x) row[x] = icon.At(x, y) | 0xFF000000u;  // opaque
  }
  SDL_SetWindowIcon(window_, s);
  SDL_FreeSurface(s);
}

int SdlWindow::PumpEvents() {
  Start();
  int closeRequests = TakeStopRequest() != StopRequest::None ? 1 : 0;  // a hang-up too
  TakeHandedOverGames();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        ++closeRequests;
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window, closeRequests);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        HandleKey(e.key);
        break;
      case SDL_DROPFILE:
        if (e.drop.file) droppedFiles_.emplace_back(e.drop.file);
        SDL_free(e.drop.file);
        break;
      case SDL_DROPTEXT:
        SDL_free(e.drop.file);
        break;
      default:
        pads_->Handle(e, focused_);
        break;
    }
  }
  return closeRequests;
}

void SdlWindow::HandleWindowEvent(const SDL_WindowEvent& e, int& closeRequests) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      ++closeRequests;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      ShowLastFrame();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Differs #6: keys of other programs' windows are none of ours.
      focused_ = false;
      heldKeys_.ReleaseAll();
      pads_->ForgetHeld();
      break;
    default:
      break;
  }
}

void SdlWindow::HandleKey(const SDL_KeyboardEvent& e) {
  if (!focused_ || e.repeat) return;
  // Differs #18: the screenshot key is the program's own: the game never sees it.
  if (e.keysym.sym == SDLK_F12) {
    if (e.type == SDL_KEYDOWN) SaveScreenshot();
    return;
  }
  if (heldKeys_.Handle(e) && IsFullscreenToggle(e.keysym)) ToggleFullscreen();
}

// The picture as the window shows it: at the window's whole-number scale, not smoothed.
void SdlWindow::SaveScreenshot() {
  std::string error;
  std::string path = framePresented_ ? TakeScreenshotFile(ScreenshotFolder(), std::time(nullptr), error) : "";
  if (!framePresented_) error = "no picture has been shown yet";
  if (!path.empty() && SaveScaledPng(lastFrame_, kViewSize, PresentedScale(), path, error)) {
    std::fprintf(stderr, "quorvelin: screenshot saved as %s\n", EscapedText(path).c_str());
    return;
  }
  if (!path.empty()) std::remove(path.c_str());
  std::fprintf(stderr, "quorvelin: no screenshot: %s\n", EscapedText(error).c_str());
}

int SdlWindow::PresentedScale() {
  int k = scale_;
  if (direct_) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) k = std::min(surface->w, surface->h) / kViewSize;
  } else if (renderer_) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    k = static_cast<int>(std::min(sx, sy));
  }
  return std::clamp(k, 1, kMaxScreenshotScale);
}

bool SdlWindow::IsFullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::ToggleFullscreen() {
  if (!window_) return;
  bool leaving = IsFullscreen();
  SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (!leaving || !neverWindowed_) return;
  // A window shown fullscreen from the start has no windowed size for the window manager to give back.
  neverWindowed_ = false;
  SDL_SetWindowSize(window_, kViewSize * scale_, kViewSize * scale_);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlWindow::CloseWindow() {
  Start();
  direct_ = false;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  framePresented_ = false;
  focused_ = false;
  heldKeys_.ReleaseAll();
  pads_->ForgetHeld();
}

void SdlWindow::Present(const Surface& backBuffer) {
  Start();
  sound_.StartRequestedEffect();
  if (!direct_ && (!renderer_ || !texture_)) return;
  if (backBuffer.width != kViewSize || backBuffer.height != kViewSize) return;
  // A still menu is the same picture 40 times a second; the window already shows it
  // (and is repainted from the texture whenever it is uncovered or resized).
  if (framePresented_ && backBuffer.pixels == lastFrame_) return;
  lastFrame_ = backBuffer.pixels;
  if (!direct_) {
    if (WantedTextureScale() != textureScale_) MakeTexture(WantedTextureScale());
    UploadFrame();
  }
  framePresented_ = true;
  ShowLastFrame();
}

void SdlWindow::ShowLastFrame() {
  if (direct_ && framePresented_) {
    DrawIntoWindowSurface();
    firstFrameTrace_.FrameShown();
    return;
  }
  if (!renderer_ || !texture_ || !framePresented_) return;
  // A new size of the window may want another scale of the texture.
  if (WantedTextureScale() != textureScale_) {
    MakeTexture(WantedTextureScale());
    UploadFrame();
    if (!texture_) return;
  }
  // The black bars round the picture; a window of exactly the picture's size has none.
  int outputW = 0, outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  float scale = 1, unused = 1;
  SDL_RenderGetScale(renderer_, &scale, &unused);
  if (static_cast<float>(outputW) != kViewSize * scale || static_cast<float>(outputH) != kViewSize * scale) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  firstFrameTrace_.FrameShown();
}

// Close requests made before the dialog opens still count; the frame's sound is heard while it is up.
void SdlWindow::BeforeDialog() {
  Start();
  dialogGuard_.Opened();
  sound_.StartRequestedEffect();
}

void SdlWindow::WhileDialog() { dialogGuard_.KeepAnswering(); }

// Keys typed into the dialog are not the game's; the game window gets the keyboard back.
void SdlWindow::AfterDialog() {
  WhileDialog();
  keys_.ClearLatches();
  heldKeys_.ReleaseLifted();
  WatchX11DisplayAgain();  // the toolkit of the dialogs puts in a handler of its own
  if (!window_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) return;
  ShowLastFrame();  // the dialog may have covered it, and the next frame may open another dialog first
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
}

void SdlWindow::TakeHandedOverGames() {
  if (!handedOverGames) return;
  for (std::string& path : handedOverGames()) {
    if (!path.empty()) droppedFiles_.push_back(std::move(path));
    if (!window_) continue;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }
}

std::string SdlWindow::TakeDroppedFile() {
  if (droppedFiles_.empty()) return {};
  std::string path = std::move(droppedFiles_.front());
  droppedFiles_.pop_front();
  return path;
}

void SdlWindow::OnDisplayLost(std::function<void()> lastChance) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) WatchX11Display(std::move(lastChance));
}

uint32_t SdlWindow::TimeOfDaySeed() { return qv::TimeOfDaySeed(); }

}  // namespace qv
