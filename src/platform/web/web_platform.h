// The page's platform: the 224x224 canvas (an SDL window), keys, game pads (SDL's, over the
// browser's gamepad API), touch buttons and focus from the page, message
// boxes and the open dialog as modal HTML dialogs, system/ in the browser's IndexedDB (synced
// after every write), a second tab of the page as the previous instance. With a recorded
// session (?args) the session's script feeds the turns, as the replay tool's does, at the real
// pace and on the real canvas.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/effects.h"
#include "platform/common/midi.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/action_keys.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"

namespace qv {

class WebPlatform : public HeadlessPlatform {
 public:
  // `scripted`: the turns come from `script` alone; else from the page's keys and files.
  WebPlatform(HeadlessScript script, bool scripted);
  ~WebPlatform() override;

  void ShowWindow() override;
  void SetCaption(const std::string& utf8) override;
  bool IsWindowActive() override;
  int PumpEvents() override;
  void Present(const Surface& backBuffer) override;
  void Sleep(int ms) override;
  bool QueryKey(int vk) override;
  // The pads and the page's touch buttons press the keys bound to their actions; the buttons
  // show the keys that differ from the first start's.
  void SetPadBindings(const KeyBindings& keys) override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;
  std::string SampleGamesFolder() override { return "/site/games"; }
  bool AnotherInstanceRunning() override;
  uint32_t TimeOfDaySeed() override;
  void NoteFile(const char* op, const std::string& path) override;
  void ReportProblem(const std::string& text) override;
  // Effects through SDL's audio (Web Audio underneath); the tune's notes, read by our own MIDI
  // reader and sent at the music device's position, through the page's synthesiser.
  void PlayEffect(const std::string& path) override;
  bool MusicOpen(const std::string& path) override;
  void MusicSeekToStart() override;
  void MusicPlay() override;
  void MusicPause() override;
  void MusicStop() override;
  void MusicClose() override;

 private:
  void SendDueNotes();  // the tune's events up to the device's position
  void TakeTouches();   // the touch buttons pressed and let go since the last turn
  void ReleaseAll();    // every key, pad input and touch button up

  bool scripted_;
  SDL_Window* window_ = nullptr;
  std::vector<uint32_t> canvasPixels_;  // the last frame as the canvas's bytes
  KeyState keys_;
  HeldKeys held_{keys_};
  GamePads pads_{keys_};
  std::array<ActionHold, kKeyActionCount> touches_{};
  KeyBindings bindings_;
  bool focused_ = true;
  SDL_AudioDeviceID audio_ = 0;
  int audioRate_ = 0;
  EffectCache effects_;
  MidiSong song_;
  size_t nextEvent_ = 0;
  std::vector<uint8_t> dueNotes_;  // a turn's channel messages, three bytes each, sent as one
  bool tunePlaying_ = false;
  // When the last sleep ended and the turn's parts began and ended, in the page's milliseconds.
  double wokeAt_ = 0, pumpAt_ = 0, pumpedAt_ = 0, presentAt_ = 0, presentedAt_ = 0;
};

}  // namespace qv
