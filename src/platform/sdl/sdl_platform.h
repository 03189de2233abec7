// The real platform: an SDL window with a streaming texture, keys from SDL
// events, sound through SdlAudio, dialogs through GTK.
#pragma once

#include <SDL.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/text_renderer.h"
#include "platform/common/sound_check.h"
#include "platform/platform.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/startup_trace.h"
#include "platform/posix/user_folders.h"
#include "platform/archive/mounted_files.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/user_messages.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"

namespace qv {

struct SdlPlatformOptions {
  std::string commandLine;
  int scale = 0;            // whole-number window scale; 0 picks one that suits the desktop
  bool fullscreen = false;  // start in fullscreen (Alt+Enter and F11 toggle it)
};

// The caption the window shows for `utf8`: at most kMaxCaptionBytes, cut
// between characters and ended by an ellipsis when it is longer.
inline constexpr size_t kMaxCaptionBytes = 255;
std::string WindowCaption(const std::string& utf8);

class SdlPlatform : public Platform {
 public:
  // Starts nothing yet: the window (hidden) and the sound start with the first
  // use, or as soon as no other instance is found. Throws std::runtime_error
  // when there is no display to show the window on; starting throws it when
  // SDL has no video at all.
  explicit SdlPlatform(SdlPlatformOptions options);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  bool IsFullscreen() const;

  // window
  void ShowWindow() override;
  void SetCaption(const std::string& utf8) override;
  void SetIcon(const Surface& icon) override;
  bool IsWindowActive() override { return focused_; }
  int PumpEvents() override;
  void CloseWindow() override;
  bool IsWindowOpen() override {
    Start();
    return window_ != nullptr;
  }
  void Present(const Surface& backBuffer) override;
  void Sleep(int ms) override;
  std::string TakeDroppedFile() override;

  // keyboard
  bool QueryKey(int vk) override { return keys_.Query(vk); }
  void SetPadBindings(const KeyBindings& keys) override { pads_->SetBindings(keys); }

  // dialogs
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;

  // sound
  // Effects start when the frame is shown, so of two in one frame only the second is heard.
  void PlayEffect(const std::string& path) override { Audio().RequestEffect(path); }
  bool MusicOpen(const std::string& path) override { return Audio().MusicOpen(path); }
  void MusicSeekToStart() override { Audio().MusicSeekToStart(); }
  void MusicPlay() override { Audio().MusicPlay(); }
  void MusicPause() override { Audio().MusicPause(); }
  void MusicStop() override { Audio().MusicStop(); }
  void MusicClose() override { Audio().MusicClose(); }
  long MusicLengthMs() override { return Audio().MusicLengthMs(); }
  long MusicPositionMs() override { return Audio().MusicPositionMs(); }
  bool CanPlayEffect(const std::string& path) override { return EffectFileDecodes(files(), path); }
  bool CanOpenTune(const std::string& path) override { return TuneFileParses(files(), path); }

  // pictures and text
  void LoadPicture(const std::string& path, Surface& out) override;
  void DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) override;
  void DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                        const std::string& utf8) override;

  // system
  Files& files() override { return files_; }
  std::string ProgramFolder() override;
  const std::string& ProgramFolderRef() override;
  std::string CommandLine() override { return commandLine_; }
  bool AnotherInstanceRunning() override;
  uint32_t TimeOfDaySeed() override;
  std::string BuiltinSoundPath() override;
  std::string SampleGamesFolder() override;
  std::string ConfigBesideProgram() override;
  void OnDisplayLost(std::function<void()> lastChance) override;

  // diagnostics
  void SetDevelopMode(bool on) override;
  void ReportFrameFailure(const char* routine, const RuntimeFailure& f) override;
  void ReportProblem(const std::string& text) override;

 private:
  void Start();
  SdlAudio& Audio() {
    Start();
    return *audio_;
  }
  void CreateWindow(bool fullscreen);
  void HandleWindowEvent(const SDL_WindowEvent& e, int& closeRequests);
  void HandleKey(const SDL_KeyboardEvent& e);
  void ToggleFullscreen();
  void SaveScreenshot();  // F12
  int PresentedScale();   // the whole-number scale the window shows the picture at
  void BeforeDialog();
  void TakeHandedOverGames();
  void WhileDialog();
  void AfterDialog();
  void ShowLastFrame();
  void MakeTexture(int scale);
  int WantedTextureScale();
  void UploadFrame();  // lastFrame_ into the texture, at its scale and in its layout
  bool UseWindowSurface();
  void DrawIntoWindowSurface();
  const ProgramFolders& Folders();  // found when first asked for

  PosixFiles disk_;
  MountedFiles files_{disk_};  // the disk with its archives as folders
  std::string commandLine_;
  int scaleOption_ = 0;
  bool fullscreenOption_ = false;
  bool started_ = false;
  Uint32 dialogOpened_ = 0;  // SDL ticks when the dialog on screen opened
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
  bool develop_ = false;
  InstanceLock instanceLock_;
  KeyState keys_;
  HeldKeys heldKeys_{keys_};
  std::unique_ptr<GamePads> pads_;  // closed before SDL is shut down
  std::deque<std::string> droppedFiles_;
  bool foldersKnown_ = false;
  ProgramFolders folders_;
  std::unique_ptr<SdlAudio> audio_;  // goes before SDL is shut down
  LazyTextRenderer text_;
  UserMessages messages_;  // the texts of message boxes and the dialog, in English where that is asked for
};

}  // namespace qv
