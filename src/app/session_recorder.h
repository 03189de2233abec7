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

class SessionRecorder : public Input, public Dialogs, public TurnObserver {
 public:
  // Records what `inner`'s input and dialogs tell the game; `caption` reads the
  // caption the window shows now, for the final state.
  SessionRecorder(const Platform& inner, std::function<std::string()> caption)
      : inner_(inner), caption_(std::move(caption)) {}

  // The platform to play on: the inner one, its input and dialogs seen through the recorder.
  Platform parts() {
    return {inner_.window, *this, *this, inner_.sound, inner_.pictures, inner_.files, inner_.host};
  }

  // The configuration and save files in the program folder now, before the game starts.
  void NoteStartFiles();
  // The whole script: command line, options, and the final state line;
  // `cutShort` (the display lost) ends it with the last turn that ran whole.
  std::string Script(bool cutShort = false);

  // TurnObserver
  void AfterTurn(Game& game) override;

  // Input: every answer is noted
  int PumpEvents() override;
  bool IsWindowActive() override { return inner_.input.IsWindowActive(); }
  std::string TakeDroppedFile() override;
  bool QueryKey(int vk) override;
  void SetPadBindings(const KeyBindings& keys) override { inner_.input.SetPadBindings(keys); }
  uint32_t TimeOfDaySeed() override;

  // Dialogs: the open dialog's answers are noted; a message box tells the game nothing
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    inner_.dialogs.ShowMessage(text, caption, icon);
  }
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;
  std::string AskChoice(const std::string& title, const std::string& text,
                        const std::vector<std::string>& choices) override;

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

  Platform inner_;
  std::function<std::string()> caption_;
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
  std::string finalState_;
  long finalTurn_ = 0;  // the last turn that ran whole
  std::string startGame_;  // the configuration's start game, below system/
  std::set<std::string> titles_;  // every title loaded after a turn
};

}  // namespace qv
