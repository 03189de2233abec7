/*
 * Feeds the editor one turn of input at a time from two scripts and answers its questions from
 * queues. NextTurn pumps the platform first, which moves the turn counter on, then gathers what
 * the scripts hold for that turn. Button and key states are carried over between turns so that a
 * hold is reported as one press. Each question takes the front of its own queue and gets a
 * declining answer once that queue is empty.
 */
#include "platform/headless/headless_editor_host.h"

#include <algorithm>

#include "core/keys.h"

namespace qv {

HeadlessEditorHost::HeadlessEditorHost(HeadlessPlatform& platform, HeadlessEditorScript script)
    : platform_(platform), script_(std::move(script)) {}

bool HeadlessEditorHost::NextTurn(EditorInput& in, bool playTesting) {
  const long maxTurns = platform_.script().maxTurns;
  // The first pump makes turn 1, so with maxTurns 3 the turns 1 to 3 run and the next call ends
  // here, before a pump could add the platform's own close request for turn 4.
  if (maxTurns >= 0 && platform_.turn() >= maxTurns) return false;  // the script's end, without a question
  in = EditorInput{};
  in.closeRequests = platform_.PumpEvents();
  const long turn = platform_.turn();

  // Pointer and size live in members, so they stand until a later entry changes them; of several
  // entries for one turn the last listed wins.
  for (const auto& m : script_.mouse)
    if (m.turn == turn) mouseX_ = m.x, mouseY_ = m.y;
  for (const auto& w : script_.windows)
    if (w.turn == turn) width_ = w.width, height_ = w.height;
  in.mouseX = mouseX_;
  in.mouseY = mouseY_;
  in.width = width_;
  in.height = height_;
  bool clicked[kButtons] = {};
  for (const auto& b : script_.buttons)
    if (turn >= b.from && turn <= b.to) in.down[b.button] = true;
  for (const auto& c : script_.clicks)
    if (c.turn == turn) clicked[c.button] = true;
  for (int b = 0; b < kButtons; ++b) {
    // A button held over turns 5 to 8 is pressed in turn 5 only; a click is a press that leaves
    // `down` false.
    in.pressed[b] = clicked[b] || (in.down[b] && !buttonWasDown_[b]);
    buttonWasDown_[b] = in.down[b];
  }
  for (const auto& w : script_.wheels)
    if (w.turn == turn) in.wheel += w.steps;
  for (const auto& t : script_.texts)
    if (t.turn == turn) in.text += t.utf8;

  // Keys come from the platform's script: a press where a hold begins and at
  // every tap, so taps in consecutive turns are separate presses. The play
  // frame's own key queries are left untouched.
  const HeadlessScript& keys = platform_.script();
  std::array<bool, 256> down{};
  for (const auto& h : keys.holds)
    if (h.vk > 0 && h.vk < 256 && turn >= h.from && turn <= h.to) down[h.vk] = true;
  for (int vk = 1; vk < 256; ++vk)
    if (down[vk] && !wasDown_[vk]) in.keys.push_back(vk);
  for (const auto& t : keys.taps)
    if (t.turn == turn && t.vk > 0 && t.vk < 256 && !down[t.vk]) in.keys.push_back(t.vk);
  wasDown_ = down;
  if (playTesting) {
    const bool escape = std::find(in.keys.begin(), in.keys.end(), kVkEscape) != in.keys.end();
    in.keys.clear();
    if (escape) in.keys.push_back(kVkEscape);
  }
  // The modifiers follow holds alone: a tap of kVkControl lands in `keys` but does not set `ctrl`,
  // and play testing leaves them as they are.
  in.ctrl = down[kVkControl];
  in.shift = down[kVkShift];
  in.alt = down[kVkMenu];
  in.space = down[kVkSpace];
  return true;
}

SaveAnswer HeadlessEditorHost::AskSaveChanges(const std::string&) {
  ++questions_;
  if (script_.saveAnswers.empty()) return SaveAnswer::Cancel;
  SaveAnswer a = script_.saveAnswers.front();
  script_.saveAnswers.pop_front();
  return a;
}

bool HeadlessEditorHost::AskYesNo(const std::string& question) {
  asked_.push_back(question);
  if (script_.answers.empty()) return false;
  bool yes = script_.answers.front();
  script_.answers.pop_front();
  return yes;
}

std::string HeadlessEditorHost::AskSaveAsPath(const std::string&, const std::string&) {
  if (script_.saveAsPaths.empty()) return {};
  std::string path = script_.saveAsPaths.front();
  script_.saveAsPaths.pop_front();
  return path;
}

bool HeadlessEditorHost::AskOpenRecovered(const std::string&, const std::string&) {
  ++recoveryOffers_;
  if (script_.recoveredAnswers.empty()) return false;
  bool yes = script_.recoveredAnswers.front();
  script_.recoveredAnswers.pop_front();
  return yes;
}

}  // namespace qv
