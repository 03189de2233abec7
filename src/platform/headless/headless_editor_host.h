// The editor on the scripted platform: pointer, buttons, wheel, typed text
// and window sizes come from a script by turn, keys from the platform's own.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "authoring/editor_host.h"
#include "platform/headless/headless_platform.h"

namespace qv {

struct HeadlessEditorScript {
  struct Mouse { int x, y; long turn; };
  struct Button { int button; long from, to; };
  struct Click { int button; long turn; };
  struct Wheel { int steps; long turn; };
  struct Text { std::string utf8; long turn; };
  struct Window { int width, height; long turn; };
  std::vector<Mouse> mouse;
  std::vector<Button> buttons;
  std::vector<Click> clicks;
  std::vector<Wheel> wheels;
  std::vector<Text> texts;
  std::vector<Window> windows;
  std::deque<SaveAnswer> saveAnswers;  // answers to the save question, in order; then Cancel
  std::deque<bool> recoveredAnswers;   // answers to the offer of recovered edits, in order; then no
  std::deque<bool> answers;            // answers to yes-or-no questions, in order; then no
  std::deque<std::string> saveAsPaths; // paths Save As is given, in order; then cancelled
  bool keepRecentGames = false;        // write the recent list into the program folder
};

class HeadlessEditorHost : public EditorHost {
 public:
  HeadlessEditorHost(HeadlessPlatform& platform, HeadlessEditorScript script);

  Platform platform() override { return platform_.parts(); }
  bool NextTurn(EditorInput& input, bool playTesting) override;
  void PresentWindow(const Surface& window) override { platform_.Present(window); }
  SaveAnswer AskSaveChanges(const std::string& fileName) override;
  bool AskOpenRecovered(const std::string& fileName, const std::string& recoveredName) override;
  bool AskYesNo(const std::string& question) override;
  std::string AskSaveAsPath(const std::string& startFolder, const std::string& fileName) override;
  bool KeepsRecentGames() override { return script_.keepRecentGames; }
  const std::vector<std::string>& questions() const { return asked_; }
  void AfterTurn(const EditorSession& session) override {
    if (afterTurn) afterTurn(session);
  }
  std::function<void(const EditorSession&)> afterTurn;
  int questionsAsked() const { return questions_; }
  int recoveryOffers() const { return recoveryOffers_; }

 private:
  HeadlessPlatform& platform_;
  HeadlessEditorScript script_;
  std::array<bool, 256> wasDown_{};
  bool buttonWasDown_[kButtons] = {};
  int mouseX_ = -1, mouseY_ = -1, width_ = 0, height_ = 0;
  int questions_ = 0;
  int recoveryOffers_ = 0;
  std::vector<std::string> asked_;
};

}  // namespace qv
