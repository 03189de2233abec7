#include "platform/headless/headless_editor_host.h"

#include <filesystem>
#include <system_error>

#include "core/keys.h"

namespace qv {

HeadlessEditorHost::HeadlessEditorHost(HeadlessPlatform& platform, HeadlessEditorScript script)
    : platform_(platform), script_(std::move(script)) {}

bool HeadlessEditorHost::NextTurn(EditorInput& in, bool playTesting) {
  const long maxTurns = platform_.script().maxTurns;
  if (maxTurns >= 0 && platform_.turn() >= maxTurns) return false;  // the script's end, without a question
  in = EditorInput{};
  in.closeRequests = platform_.PumpEvents();
  const long turn = platform_.turn();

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
    in.pressed[b] = clicked[b] || (in.down[b] && !buttonWasDown_[b]);
    buttonWasDown_[b] = in.down[b];
  }
  for (const auto& w : script_.wheels)
    if (w.turn == turn) in.wheel += w.steps;
  for (const auto& t : script_.texts)
    if (t.turn == turn) in.text += t.utf8;

  // A key counts once where it goes down; a tap is down for one query only.
  if (playTesting) {
    const bool down = platform_.QueryKey(kVkEscape);
    if (down && !wasDown_[kVkEscape]) in.keys.push_back(kVkEscape);
    wasDown_[kVkEscape] = down;
    return true;
  }
  for (int vk = 1; vk < 256; ++vk) {
    const bool down = platform_.QueryKey(vk);
    if (down && !wasDown_[vk]) in.keys.push_back(vk);
    wasDown_[vk] = down;
  }
  in.ctrl = wasDown_[kVkControl];
  in.shift = wasDown_[kVkShift];
  in.alt = wasDown_[kVkMenu];
  return true;
}

SaveAnswer HeadlessEditorHost::AskSaveChanges(const std::string&) {
  ++questions_;
  if (script_.saveAnswers.empty()) return SaveAnswer::Cancel;
  SaveAnswer a = script_.saveAnswers.front();
  script_.saveAnswers.pop_front();
  return a;
}

bool HeadlessEditorHost::MakeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

}  // namespace qv
