// The editor's own window: resizable, of its own size, with mouse, keys and
// text input; it is also the platform a play-test runs on.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "authoring/editor_host.h"
#include "platform/common/sound_check.h"
#include "platform/common/text_renderer.h"
#include "platform/posix/posix_files.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"

namespace qv {

// One object serves both interfaces, so a play-test shares the editor's window, keyboard, files
// and sound. Platform calls that would show a window or picture do nothing here, because what
// reaches the screen goes through PresentWindow.
class SdlEditorHost : public EditorHost, public Platform {
 public:
  SdlEditorHost();  // throws std::runtime_error without video
  ~SdlEditorHost() override;
  // Not copyable: the object owns raw SDL handles that its destructor frees, and heldKeys_ refers
  // to its own keys_.
  SdlEditorHost(const SdlEditorHost&) = delete;
  SdlEditorHost& operator=(const SdlEditorHost&) = delete;

  // EditorHost
  Platform& platform() override { return *this; }
  // Call once per turn: it resets `input` and empties the SDL queue. Closing is reported as a
  // count in closeRequests, not by the result, which is always true.
  bool NextTurn(EditorInput& input, bool playTesting) override;
  void PresentWindow(const Surface& window) override;
  SaveAnswer AskSaveChanges(const std::string& fileName) override;
  void SetTextInput(bool on) override;
  void SetWindowTitle(const std::string& utf8) override { SetCaption(utf8); }

  // Platform, for the play-test; the editor shows its picture itself.
  void ShowWindow() override {}
  void SetCaption(const std::string& utf8) override;
  void SetIcon(const Surface&) override {}
  bool IsWindowActive() override { return focused_; }
  // Nothing to pump, since NextTurn reads the event queue and updates the key state that QueryKey
  // looks at.
  int PumpEvents() override { return 0; }
  void CloseWindow() override {}
  bool IsWindowOpen() override { return window_ != nullptr; }
  void Present(const Surface&) override {}
  void Sleep(int ms) override { SDL_Delay(static_cast<Uint32>(ms)); }
  // Asking uses up a remembered tap, so a second query of a key already let go answers false.
  bool QueryKey(int vk) override { return keys_.Query(vk); }
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;
  void PlayEffect(const std::string& path) override { audio_->PlayEffect(path); }
  bool MusicOpen(const std::string& path) override { return audio_->MusicOpen(path); }
  void MusicSeekToStart() override { audio_->MusicSeekToStart(); }
  void MusicPlay() override { audio_->MusicPlay(); }
  void MusicPause() override { audio_->MusicPause(); }
  void MusicStop() override { audio_->MusicStop(); }
  void MusicClose() override { audio_->MusicClose(); }
  long MusicLengthMs() override { return audio_->MusicLengthMs(); }
  long MusicPositionMs() override { return audio_->MusicPositionMs(); }
  void LoadPicture(const std::string& path, Surface& out) override;
  void DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) override {
    text_->Draw(dest, x, y, sizePoints, colour, utf8);
  }
  std::string ProgramFolder() override;
  Files& files() override { return files_; }
  // This check and the next look at the file through files_ and do not go through audio_.
  bool CanPlayEffect(const std::string& path) override { return EffectFileDecodes(files_, path); }
  bool CanOpenTune(const std::string& path) override { return TuneFileParses(files_, path); }
  std::string CommandLine() override { return {}; }
  bool AnotherInstanceRunning() override { return false; }
  uint32_t TimeOfDaySeed() override;
  std::string BuiltinSoundPath() override;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // The size texture_ was made with; PresentWindow compares it with the new picture's.
  int textureW_ = 0, textureH_ = 0;
  bool focused_ = true;
  // Held buttons carried between turns, since SDL reports just the changes.
  bool buttons_[kButtons] = {};
  // Stays at -1, outside the window, until the first mouse event.
  int mouseX_ = -1, mouseY_ = -1;
  KeyState keys_;
  // Keeps a reference to keys_, which must therefore be declared before it.
  HeldKeys heldKeys_{keys_};
  // Uses files_, which is destroyed earlier as the later member, so the destructor resets this by
  // hand.
  std::unique_ptr<SdlAudio> audio_;
  LazyTextRenderer text_;
  PosixFiles files_;
};

}  // namespace qv
