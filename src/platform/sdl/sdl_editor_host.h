// The editor's own window: resizable, of its own size, with mouse, keys and
// text input. A play-test runs on the player's parts (sound, pictures and
// text, dialogs, the mounted files, the host) with this window's keys.
#pragma once

#include <SDL.h>

#include <string>

#include "authoring/editor_host.h"
#include "platform/archive/mounted_files.h"
#include "platform/common/common_pictures.h"
#include "platform/desktop_parts.h"
#include "platform/posix/startup_trace.h"
#include "platform/sdl/sdl_dialog_guard.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_sound.h"

namespace qv {

// The window part of the editor: the editor draws its own picture, so a
// play-test's window calls change nothing but the caption; its input is the keys.
class SdlEditorWindow : public Window, public Input, public DialogOwner {
 public:
  SdlEditorWindow(SdlSound& sound);  // throws std::runtime_error without video
  ~SdlEditorWindow() override;
  SdlEditorWindow(const SdlEditorWindow&) = delete;
  SdlEditorWindow& operator=(const SdlEditorWindow&) = delete;

  bool NextTurn(EditorInput& input, bool playTesting);
  void PresentWindow(const Surface& window);
  void SetTextInput(bool on);
  SDL_Window* sdlWindow() { return window_; }

  // Window
  void ShowWindow() override {}
  void SetCaption(const std::string& utf8) override;
  void SetIcon(const Surface&) override {}
  void CloseWindow() override {}
  bool IsWindowOpen() override { return window_ != nullptr; }
  void Present(const Surface&) override { sound_.StartRequestedEffect(); }

  // Input
  int PumpEvents() override { return 0; }
  bool IsWindowActive() override { return focused_; }
  std::string TakeDroppedFile() override { return {}; }
  bool QueryKey(int vk) override { return keys_.Query(vk); }
  void SetPadBindings(const KeyBindings&) override {}
  uint32_t TimeOfDaySeed() override;

  // DialogOwner
  void BeforeDialog() override;
  void WhileDialog() override { dialogGuard_.KeepAnswering(); }
  void AfterDialog() override;

 private:
  SdlSound& sound_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  bool focused_ = true;
  bool buttons_[kButtons] = {};
  int mouseX_ = -1, mouseY_ = -1;
  KeyState keys_;
  HeldKeys heldKeys_{keys_};
  SdlDialogGuard dialogGuard_;
  FirstFrameTrace firstFrameTrace_;
};

class SdlEditorHost : public EditorHost {
 public:
  SdlEditorHost();  // throws std::runtime_error without video

  // EditorHost
  Platform platform() override { return {window_, window_, dialogs_, sound_, pictures_, files_, host_}; }
  bool NextTurn(EditorInput& input, bool playTesting) override { return window_.NextTurn(input, playTesting); }
  void PresentWindow(const Surface& window) override { window_.PresentWindow(window); }
  SaveAnswer AskSaveChanges(const std::string& fileName) override;
  bool AskOpenRecovered(const std::string& fileName, const std::string& recoveredName) override;
  bool AskYesNo(const std::string& question) override;
  std::string AskSaveAsPath(const std::string& startFolder, const std::string& fileName) override {
    return dialogs_.AskSaveFile("Save the game as", startFolder, fileName);
  }
  void SetTextInput(bool on) override { window_.SetTextInput(on); }
  void SetWindowTitle(const std::string& utf8) override { window_.SetCaption(utf8); }

 private:
  SdlSession session_;
  DiskFiles disk_;
  MountedFiles files_{disk_};  // games inside archives open read-only
  DesktopHost host_;
  SdlSound sound_{files_};
  CommonPictures pictures_{files_};
  SdlEditorWindow window_{sound_};
  DesktopDialogs dialogs_{window_};
};

}  // namespace qv
