// The player's SDL window: a streaming texture (or the window's own surface),
// keys, pads and drops from its events.
#pragma once

#include <SDL.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/game.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/input.h"
#include "platform/posix/startup_trace.h"
#include "platform/sdl/sdl_dialog_guard.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/window.h"

namespace qv {

struct SdlWindowOptions {
  int scale = 0;            // whole-number window scale; 0 picks one that suits the desktop
  bool fullscreen = false;  // start in fullscreen (Alt+Enter and F11 toggle it)
};

// The caption the window shows for `utf8`: at most kMaxCaptionBytes, cut
// between characters and ended by an ellipsis when it is longer.
inline constexpr size_t kMaxCaptionBytes = 255;
std::string WindowCaption(const std::string& utf8);

// The player's window and what the user does in it: an SDL window showing
// the 224x224 picture at a whole-number scale, keys, pads and dropped files
// from its events. One event queue feeds both services, so one part serves both.
// The presentation every window of the program uses: SDL's software renderer, no OpenGL.
void UseSoftwarePresentation();

class SdlWindow : public Window, public Input, public DialogOwner {
 public:
  // Starts nothing yet: the window (hidden) and `sound`'s device start with
  // the first use. Throws std::runtime_error when there is no display to show
  // the window on; starting throws it when SDL has no video at all.
  SdlWindow(SdlWindowOptions options, SdlSound& sound);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The games later copies of the program handed over (an empty one only raises the window).
  std::function<std::vector<std::string>()> handedOverGames;

  void Start();  // the window (hidden) and the sound device, once
  bool IsFullscreen() const;
  const std::string& caption() const { return caption_; }  // as the game gave it, not cut

  // Window
  void ShowWindow() override;
  void SetCaption(const std::string& utf8) override;
  void SetIcon(const Surface& icon) override;
  void CloseWindow() override;
  bool IsWindowOpen() override {
    Start();
    return window_ != nullptr;
  }
  void Present(const Surface& backBuffer) override;
  void OnDisplayLost(std::function<void()> lastChance) override;

  // Input
  int PumpEvents() override;
  bool IsWindowActive() override { return focused_; }
  std::string TakeDroppedFile() override;
  bool QueryKey(int vk) override { return keys_.Query(vk); }
  void SetPadBindings(const KeyBindings& keys) override { pads_->SetBindings(keys); }
  uint32_t TimeOfDaySeed() override;

  // DialogOwner
  void BeforeDialog() override;
  void WhileDialog() override;
  void AfterDialog() override;

 private:
  void CreateWindow(bool fullscreen);
  void HandleWindowEvent(const SDL_WindowEvent& e, int& closeRequests);
  void HandleKey(const SDL_KeyboardEvent& e);
  void ToggleFullscreen();
  void SaveScreenshot();  // F12
  int PresentedScale();   // the whole-number scale the window shows the picture at
  void ShowLastFrame();
  void TakeHandedOverGames();
  void MakeTexture(int scale);
  int WantedTextureScale();
  void UploadFrame();  // lastFrame_ into the texture, at its scale and in its layout
  bool UseWindowSurface();
  void DrawIntoWindowSurface();

  SdlSound& sound_;
  int scaleOption_ = 0;
  bool fullscreenOption_ = false;
  bool started_ = false;
  SdlDialogGuard dialogGuard_;
  int scale_ = 1;
  bool neverWindowed_ = false;  // started fullscreen and not left it yet
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool focused_ = false;
  bool framePresented_ = false;  // the texture holds a frame worth showing again
  std::vector<uint32_t> lastFrame_;  // what the texture holds
  bool swapRedBlue_ = false;  // the texture has the window's layout, red and blue the other way round
  Uint32 textureFormat_ = SDL_PIXELFORMAT_XBGR8888;
  bool softwareRenderer_ = false;
  int textureScale_ = 1;  // the texture is that many times the picture's size
  bool direct_ = false;   // the picture goes straight into the window's surface, without a renderer
  static constexpr int kMaxTextureScale = 8;
  static constexpr int kMaxScreenshotScale = 16;  // a 3584-pixel file at most
  FirstFrameTrace firstFrameTrace_;
  KeyState keys_;
  HeldKeys heldKeys_{keys_};
  std::unique_ptr<GamePads> pads_;  // closed before SDL is shut down
  std::deque<std::string> droppedFiles_;
  std::string caption_ = kProgramName;
};

}  // namespace qv
