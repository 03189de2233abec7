#include "platform/sdl/sdl_platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "core/game.h"
#include "platform/common/picture_loader.h"
#include "platform/common/text_renderer.h"
#include "platform/dialogs/gtk_dialogs.h"

namespace qv {
namespace {

constexpr const char* kDataFolderName = "quorvelin";  // under share/ and under the user's data folder

// The window fits about two thirds of the desktop's height.
int DefaultScale() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 1;
  int scale = mode.h * 2 / 3 / kViewSize;
  return scale < 1 ? 1 : scale;
}

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

// An installed program finds its files in <prefix>/share/quorvelin beside <prefix>/bin.
std::filesystem::path InstalledFilesFolder(const std::filesystem::path& exeFolder) {
  std::error_code ec;
  std::filesystem::path share = (exeFolder / ".." / "share" / kDataFolderName).lexically_normal();
  return std::filesystem::is_directory(share, ec) ? share : std::filesystem::path();
}

// $XDG_DATA_HOME, else ~/.local/share; a relative XDG_DATA_HOME is ignored, as the standard says.
std::filesystem::path UserDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : "/tmp";
  }
  return std::filesystem::path(home) / ".local" / "share";
}

// A folder as callers use it: no trailing separator, so the root folder is "".
std::string FolderText(const std::filesystem::path& folder) {
  std::string text = folder.string();
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

bool IsFullscreenToggle(const SDL_Keysym& key) {
  if (key.sym == SDLK_F11) return true;
  bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
  return enter && (key.mod & KMOD_ALT) != 0;
}

}  // namespace

SdlPlatform::SdlPlatform(SdlPlatformOptions options)
    : commandLine_(std::move(options.commandLine)), audio_(std::make_unique<SdlAudio>()) {
  // A click on the close box is then exactly one close request, not a close plus a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The picture is small: SDL's own renderer draws it cheaply and starts without loading
  // OpenGL, which takes longer than the whole start of the game. SDL_RENDER_DRIVER overrides.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Pad events always reach us; whether they count is our own focus test, as for keys.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot start video: ") + SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) SDL_ClearError();  // no sound device: the game runs silently
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_ClearError();  // then the keyboard alone
  pads_ = std::make_unique<GamePads>(keys_);
  scale_ = options.scale > 0 ? options.scale : DefaultScale();
  CreateWindow(options.fullscreen);
  neverWindowed_ = options.fullscreen;
  // Keys are polled; no text input or input method is wanted.
  SDL_StopTextInput();
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  audio_->Start();
}

SdlPlatform::~SdlPlatform() {
  CloseWindow();
  text_.reset();
  audio_.reset();
  pads_.reset();
  if (instanceLockFd_ >= 0) close(instanceLockFd_);
  SDL_Quit();
}

void SdlPlatform::CreateWindow(bool fullscreen) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int size = kViewSize * scale_;
  window_ = SDL_CreateWindow(kProgramName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size, size, flags);
  if (!window_) throw std::runtime_error(std::string("cannot create the window: ") + SDL_GetError());
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "quorvelin: cannot draw into the window: %s\n", SDL_GetError());
    return;
  }
  // The picture keeps its 224x224 pixels, scaled by whole numbers and centred on black.
  SDL_RenderSetLogicalSize(renderer_, kViewSize, kViewSize);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, kViewSize,
                               kViewSize);
  if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
}

void SdlPlatform::ShowWindow() {
  if (!window_) return;
  SDL_ShowWindow(window_);
  ShowLastFrame();
}

void SdlPlatform::SetCaption(const std::string& utf8) {
  if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
}

void SdlPlatform::SetIcon(const Surface& icon) {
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

int SdlPlatform::PumpEvents() {
  int closeRequests = 0;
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

void SdlPlatform::HandleWindowEvent(const SDL_WindowEvent& e, int& closeRequests) {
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
      // Keys of other programs' windows are none of ours.
      focused_ = false;
      keys_.ReleaseAll();
      heldVk_.fill(0);
      pads_->ForgetHeld();
      break;
    default:
      break;
  }
}

void SdlPlatform::HandleKey(const SDL_KeyboardEvent& e) {
  if (!focused_ || e.repeat) return;
  SDL_Scancode sc = e.keysym.scancode;
  bool tracked = sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES;
  int vk = 0;
  if (e.type == SDL_KEYDOWN) {
    if (tracked && heldVk_[sc] != 0) return;
    vk = VirtualKeyFromSdl(e.keysym.sym, sc);
    if (IsFullscreenToggle(e.keysym)) ToggleFullscreen();
    if (vk == 0) return;
    if (tracked) heldVk_[sc] = vk;
    keys_.Press(vk);
    if (int generic = GenericVirtualKey(vk)) keys_.Press(generic);
    return;
  }
  vk = tracked ? heldVk_[sc] : VirtualKeyFromSdl(e.keysym.sym, sc);
  if (tracked) heldVk_[sc] = 0;
  if (vk == 0) return;
  keys_.Release(vk);
  if (int generic = GenericVirtualKey(vk)) keys_.Release(generic);
}

bool SdlPlatform::IsFullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlPlatform::ToggleFullscreen() {
  if (!window_) return;
  bool leaving = IsFullscreen();
  SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (!leaving || !neverWindowed_) return;
  // A window shown fullscreen from the start has no windowed size for the window manager to give back.
  neverWindowed_ = false;
  SDL_SetWindowSize(window_, kViewSize * scale_, kViewSize * scale_);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlPlatform::CloseWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  framePresented_ = false;
  focused_ = false;
  keys_.ReleaseAll();
  heldVk_.fill(0);
  pads_->ForgetHeld();
}

void SdlPlatform::Present(const Surface& backBuffer) {
  if (!renderer_ || !texture_) return;
  if (backBuffer.width != kViewSize || backBuffer.height != kViewSize) return;
  // A still menu is the same picture 40 times a second; the window already shows it
  // (and is repainted from the texture whenever it is uncovered or resized).
  if (framePresented_ && backBuffer.pixels == lastFrame_) return;
  lastFrame_ = backBuffer.pixels;
  SDL_UpdateTexture(texture_, nullptr, lastFrame_.data(), kViewSize * 4);
  framePresented_ = true;
  ShowLastFrame();
}

void SdlPlatform::ShowLastFrame() {
  if (!renderer_ || !texture_ || !framePresented_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlPlatform::Sleep(int ms) {
  if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

void SdlPlatform::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  GtkShowMessage(text, caption, icon);
  AfterDialog();
}

std::string SdlPlatform::AskOpenFile(const std::string& title, const std::string& filterName,
                                     const std::string& pattern) {
  std::string path = GtkAskOpenFile(title, filterName, pattern);
  AfterDialog();
  return path;
}

// Keys typed into the dialog are not the game's; the game window gets the keyboard back.
void SdlPlatform::AfterDialog() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  keys_.ClearLatches();
  const Uint8* physical = SDL_GetKeyboardState(nullptr);
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (heldVk_[sc] == 0 || physical[sc]) continue;
    keys_.Release(heldVk_[sc]);
    if (int generic = GenericVirtualKey(heldVk_[sc])) keys_.Release(generic);
    heldVk_[sc] = 0;
  }
  if (!window_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) return;
  ShowLastFrame();  // the dialog may have covered it, and the next frame may open another dialog first
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
}

std::string SdlPlatform::TakeDroppedFile() {
  if (droppedFiles_.empty()) return {};
  std::string path = std::move(droppedFiles_.front());
  droppedFiles_.pop_front();
  return path;
}

void SdlPlatform::LoadPicture(const std::string& path, Surface& out) { LoadPictureFile(path, out); }

void SdlPlatform::DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) {
  if (!text_) text_ = std::make_unique<TextRenderer>();  // the font is looked up when first needed
  text_->Draw(dest, x, y, sizePoints, colour, utf8);
}

// Beside the program, as it always was, unless the program is installed or its
// folder is not writable: then the user's own data folder takes the files it writes.
void SdlPlatform::FindFolders() {
  foldersKnown_ = true;
  std::filesystem::path exe = ExecutablePath();
  std::error_code ec;
  std::filesystem::path exeFolder = exe.empty() ? std::filesystem::current_path(ec) : exe.parent_path();
  std::filesystem::path installed = InstalledFilesFolder(exeFolder);
  filesFolder_ = FolderText(installed.empty() ? exeFolder : installed);
  if (installed.empty() && access(exeFolder.c_str(), W_OK) == 0) {
    programFolder_ = FolderText(exeFolder);
    return;
  }
  inUserData_ = true;
  std::filesystem::path data = UserDataHome() / kDataFolderName;
  std::filesystem::create_directories(data, ec);  // a failure shows later, when a file is written there
  programFolder_ = FolderText(data);
}

std::string SdlPlatform::ProgramFolder() {
  if (!foldersKnown_) FindFolders();
  return programFolder_;
}

std::string SdlPlatform::BuiltinSoundPath() {
  if (!foldersKnown_) FindFolders();
  return filesFolder_ + "/system/select.wav";
}

// The lock sits on the program file itself, so copies in other folders are other programs.
// A program whose files go to the user's data folder is shared by every user of the
// machine: it locks a file there instead, so one user's game does not keep out another's.
bool SdlPlatform::AnotherInstanceRunning() {
  if (instanceLockFd_ >= 0) return false;
  if (!foldersKnown_) FindFolders();
  std::filesystem::path exe = ExecutablePath();
  int fd = -1;
  if (inUserData_) fd = open((programFolder_ + "/instance.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  else if (!exe.empty()) fd = open(exe.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    instanceLockFd_ = fd;  // held until the process ends
    return false;
  }
  int err = errno;
  close(fd);
  return err == EWOULDBLOCK;
}

// Milliseconds since local midnight.
uint32_t SdlPlatform::TimeOfDaySeed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  uint32_t seconds = static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * 1000u + static_cast<uint32_t>(now.tv_nsec / 1000000);
}

void SdlPlatform::SetDevelopMode(bool on) {
  develop_ = on;
  audio_->SetReportFailures(on);
}

void SdlPlatform::ReportFrameFailure(const char* routine, const RuntimeFailure& f) {
  if (!develop_) return;
  std::fprintf(stderr, "frame failure in %s: %d %s\n", routine, f.number, f.description.c_str());
}

}  // namespace qv
