// quorvelin --record: the real platform seen through a recorder that notes,
// turn by turn, what the game got from the outside world (key answers, focus,
// dialog answers, drops, close requests, the seed), and writes it as a replay
// script the replay tool runs to the same final state.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/game.h"
#include "platform/platform.h"

namespace qv {

class SessionRecorder : public Platform, public TurnObserver {
 public:
  explicit SessionRecorder(Platform& inner) : inner_(inner) {}

  // The configuration and save files in the program folder now, before the game starts.
  void NoteStartFiles();
  // The whole script: command line, options, and the final state line;
  // `cutShort` (the display lost) ends it with the last turn that ran whole.
  std::string Script(bool cutShort = false);

  // TurnObserver
  void AfterTurn(Game& game) override;

  // Platform: what is recorded
  int PumpEvents() override;
  bool QueryKey(int vk) override;
  bool IsWindowActive() override { return inner_.IsWindowActive(); }
  void OnDisplayLost(std::function<void()> lastChance) override { inner_.OnDisplayLost(std::move(lastChance)); }
  std::string TakeDroppedFile() override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;
  uint32_t TimeOfDaySeed() override;
  void SetCaption(const std::string& utf8) override;

  // Platform: passed on as it is
  void ShowWindow() override { inner_.ShowWindow(); }
  void SetIcon(const Surface& icon) override { inner_.SetIcon(icon); }
  void CloseWindow() override { inner_.CloseWindow(); }
  bool IsWindowOpen() override { return inner_.IsWindowOpen(); }
  void Present(const Surface& backBuffer) override { inner_.Present(backBuffer); }
  void Sleep(int ms) override { inner_.Sleep(ms); }
  void SetPadBindings(const KeyBindings& keys) override { inner_.SetPadBindings(keys); }
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    inner_.ShowMessage(text, caption, icon);
  }
  std::string SampleGamesFolder() override { return inner_.SampleGamesFolder(); }
  void PlayEffect(const std::string& path) override { inner_.PlayEffect(path); }
  bool MusicOpen(const std::string& path) override { return inner_.MusicOpen(path); }
  void MusicSeekToStart() override { inner_.MusicSeekToStart(); }
  void MusicPlay() override { inner_.MusicPlay(); }
  void MusicPause() override { inner_.MusicPause(); }
  void MusicStop() override { inner_.MusicStop(); }
  void MusicClose() override { inner_.MusicClose(); }
  long MusicLengthMs() override { return inner_.MusicLengthMs(); }
  long MusicPositionMs() override { return inner_.MusicPositionMs(); }
  bool CanPlayEffect(const std::string& path) override { return inner_.CanPlayEffect(path); }
  bool CanOpenTune(const std::string& path) override { return inner_.CanOpenTune(path); }
  void LoadPicture(const std::string& path, Surface& out) override { inner_.LoadPicture(path, out); }
  void DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) override {
    inner_.DrawText(dest, x, y, sizePoints, colour, utf8);
  }
  void DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                        const std::string& utf8) override {
    inner_.DrawOutlinedText(dest, x, y, sizePoints, outline, fill, utf8);
  }
  Files& files() override { return inner_.files(); }
  std::string ProgramFolder() override { return inner_.ProgramFolder(); }
  const std::string& ProgramFolderRef() override { return inner_.ProgramFolderRef(); }
  std::string CommandLine() override { return inner_.CommandLine(); }
  bool AnotherInstanceRunning() override { return inner_.AnotherInstanceRunning(); }
  std::string ConfigBesideProgram() override { return inner_.ConfigBesideProgram(); }
  std::string BuiltinSoundPath() override { return inner_.BuiltinSoundPath(); }
  void SetDevelopMode(bool on) override { inner_.SetDevelopMode(on); }
  void ReportFrameFailure(const char* routine, const RuntimeFailure& f) override {
    inner_.ReportFrameFailure(routine, f);
  }
  void NoteFile(const char* op, const std::string& path) override { inner_.NoteFile(op, path); }
  void ReportProblem(const std::string& text) override { inner_.ReportProblem(text); }

 private:
  // How the queries of one key in the turn went.
  struct Answers {
    int count = 0;
    bool first = false, allDown = true;
  };
  struct Hold {
    long from, to;
  };
  void EndTurn();  // the key answers of the turn just run, as holds and taps
  std::map<std::string, std::string> StartGameFiles();  // below system/, by relative path

  Platform& inner_;
  long turn_ = 0;
  std::array<Answers, 256> answers_{};
  std::array<long, 256> holdFrom_{}, holdTo_{};  // the hold still open per key (0: none)
  std::vector<std::pair<int, Hold>> holds_;
  std::vector<std::pair<int, long>> taps_;
  std::vector<Hold> inactive_;
  std::vector<std::string> opens_;
  std::vector<std::pair<std::string, long>> drops_;
  std::vector<long> closes_;
  bool seedAsked_ = false;
  uint32_t seed_ = 1;
  bool haveConfig_ = false;
  std::string config_;
  std::map<std::string, std::string> saves_;
  std::string caption_ = "Quorvelin";
  std::string finalState_;
  long finalTurn_ = 0;  // the last turn that ran whole
  std::string startGame_;  // the configuration's start game, below system/
  std::set<std::string> titles_;  // every title loaded after a turn
};

}  // namespace qv
