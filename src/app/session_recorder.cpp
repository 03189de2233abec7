#include "app/session_recorder.h"

#include <algorithm>
#include <tuple>

#include "app/session_script.h"
#include "app/state_json.h"
#include "data/config_file.h"
#include "data/program_files.h"
#include "data/save_file.h"

namespace qv {

void SessionRecorder::NoteStartFiles() {
  const std::string system = SystemFolderPath(inner_);
  Files& f = inner_.files;
  std::string path;
  haveConfig_ = ReadStartingConfig(inner_, config_, path) == 0;
  std::vector<std::string> names;
  if (!f.ListFolder(system, names)) return;
  for (const std::string& name : names) {
    std::string bytes;
    if (IsSaveFileName(name) && f.ReadFile(system + name, kMaxSaveFileBytes, bytes) == 0) saves_[name] = bytes;
  }
}

// The start game the configuration names lives in system/: its folder goes
// with the session (what is below it too), so a replay elsewhere loads it alike.
std::map<std::string, std::string> SessionRecorder::StartGameFiles() {
  std::map<std::string, std::string> carried;
  if (startGame_.empty() || !IsCarriedSystemPath(startGame_)) return carried;
  const std::string system = SystemFolderPath(inner_);
  Files& f = inner_.files;
  const size_t slash = startGame_.rfind('/');
  std::vector<std::string> folders = {slash == std::string::npos ? "" : startGame_.substr(0, slash + 1)};
  size_t total = 0, visited = 0;
  while (!folders.empty()) {
    if (++visited > kMaxCarriedFiles) return {};  // links may lead round in circles
    const std::string folder = folders.back();
    folders.pop_back();
    std::vector<std::string> names;
    if (!f.ListFolder(system + folder, names)) continue;
    for (const std::string& name : names) {
      const std::string relative = folder + name;
      if (!IsCarriedSystemPath(relative)) continue;
      if (f.IsFolder(system + relative)) {
        folders.push_back(relative + "/");
        continue;
      }
      std::string bytes;
      if (f.ReadFile(system + relative, kMaxCarriedBytes, bytes) != 0) continue;
      total += bytes.size();
      if (total > kMaxCarriedBytes || carried.size() >= kMaxCarriedFiles) return {};  // too much: nothing half-carried
      carried[relative] = std::move(bytes);
    }
  }
  return carried;
}

// A key's answers in one turn decide what the replay must do for it: down in
// every query is a hold, down only in the first is a tap (a press latched
// between two turns), never down is nothing. Unqueried turns change nothing.
void SessionRecorder::EndTurn() {
  for (int vk = 0; vk < 256; ++vk) {
    Answers& a = answers_[vk];
    if (a.count == 0) continue;
    bool down = a.first && a.allDown;
    if (down) {
      if (holdFrom_[vk] == 0) holdFrom_[vk] = turn_;
      holdTo_[vk] = turn_;
    } else {
      if (holdFrom_[vk] != 0) holds_.push_back({vk, {holdFrom_[vk], holdTo_[vk]}});
      holdFrom_[vk] = 0;
      if (a.first) taps_.push_back({vk, turn_});
    }
    a = {};
  }
}

int SessionRecorder::PumpEvents() {
  if (turn_ > 0) EndTurn();
  ++turn_;
  int closes = inner_.input.PumpEvents();
  for (int i = 0; i < closes; ++i) closes_.push_back(turn_);
  // Focus changes only as events are pumped, so one look a turn sees every change the game can.
  if (!inner_.input.IsWindowActive()) {
    if (!inactive_.empty() && inactive_.back().to == turn_ - 1) inactive_.back().to = turn_;
    else inactive_.push_back({turn_, turn_});
  }
  return closes;
}

bool SessionRecorder::QueryKey(int vk) {
  bool down = inner_.input.QueryKey(vk);
  // A script addresses turns from 1: queries before the first turn are not its to repeat.
  if (vk < 0 || vk > 255 || turn_ < 1) return down;
  Answers& a = answers_[vk];
  if (a.count++ == 0) a.first = down;
  a.allDown = a.allDown && down;
  return down;
}

std::string SessionRecorder::TakeDroppedFile() {
  std::string path = inner_.input.TakeDroppedFile();
  if (!path.empty() && turn_ >= 1) drops_.push_back({path, turn_});
  return path;
}

std::string SessionRecorder::AskOpenFile(const std::string& title, const std::string& filterName,
                                         const std::string& pattern, const std::string& startFolder,
                                         const std::string& secondName, const std::string& secondPattern) {
  std::string path = inner_.dialogs.AskOpenFile(title, filterName, pattern, startFolder, secondName, secondPattern);
  opens_.push_back(path);
  return path;
}

// A list's answer replays as the open-file dialog's do, from the same answers in order.
std::string SessionRecorder::AskChoice(const std::string& title, const std::string& text,
                                       const std::vector<std::string>& choices) {
  std::string chosen = inner_.dialogs.AskChoice(title, text, choices);
  opens_.push_back(chosen);
  return chosen;
}

uint32_t SessionRecorder::TimeOfDaySeed() {
  seed_ = inner_.input.TimeOfDaySeed();
  seedAsked_ = true;
  return seed_;
}

void SessionRecorder::AfterTurn(Game& game) {
  if (finalTurn_ == 0) {
    startGame_ = StartGameFileName(game);
    for (char& c : startGame_)
      if (c == '\\') c = '/';
  }
  finalState_ = StateJson(game, turn_, caption_(), false);
  finalTurn_ = turn_;
  // Only the saves of titles the session had loaded can have changed what it saw.
  if (IsUsableSaveTitle(game.g.gameTitle)) titles_.insert(game.g.gameTitle);
}

std::string SessionRecorder::Script(bool cutShort) {
  EndTurn();
  for (int vk = 0; vk < 256; ++vk)
    if (holdFrom_[vk] != 0) holds_.push_back({vk, {holdFrom_[vk], holdTo_[vk]}}), holdFrom_[vk] = 0;

  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };
  // One line holds the command line: the replay joins its words by single spaces.
  const std::string commandLine = inner_.host.CommandLine();
  if (!commandLine.empty()) line(CommandLineLine(commandLine));
  if (seedAsked_) line("--seed " + std::to_string(seed_));
  // What was not there at the start is said too, so a folder that has it since is not taken for the start.
  line("--config-record " + (haveConfig_ ? EncodeBase64(config_) : std::string(kAbsentFile)));
  for (const auto& [name, bytes] : StartGameFiles()) line("--system-file " + name + ":" + EncodeBase64(bytes));
  for (const auto& [name, bytes] : saves_) line("--save-file " + name + ":" + EncodeBase64(bytes));
  for (const std::string& title : titles_)
    if (!saves_.count(SaveFileNameOf(title))) line("--save-file " + SaveFileNameOf(title) + ":" + kAbsentFile);
  line("--turns " + std::to_string(cutShort ? finalTurn_ : turn_));
  for (const Hold& r : inactive_) line("--inactive " + std::to_string(r.from) + "-" + std::to_string(r.to));

  // Keys in the order they happen, so the file reads as the session went.
  std::vector<std::tuple<long, int, std::string>> keys;
  for (const auto& [vk, h] : holds_)
    keys.emplace_back(h.from, vk, "--hold " + ReplayKeyName(vk) + "@" + std::to_string(h.from) + "-" + std::to_string(h.to));
  for (const auto& [vk, t] : taps_) keys.emplace_back(t, vk, "--tap " + ReplayKeyName(vk) + "@" + std::to_string(t));
  std::sort(keys.begin(), keys.end());
  for (const auto& k : keys) line(std::get<2>(k));

  // Dialogs cancelled after the last answer need no line: without one the replay cancels.
  size_t answered = opens_.size();
  while (answered > 0 && opens_[answered - 1].empty()) --answered;
  for (size_t i = 0; i < answered; ++i) line("--open " + opens_[i]);
  for (const auto& [path, t] : drops_) line("--drop " + path + "@" + std::to_string(t));
  for (long t : closes_) line("--close " + std::to_string(t));
  if (!finalState_.empty()) line("# final " + StateRelativeToFolders(finalState_, inner_.host.ProgramFolder()));
  return out;
}

}  // namespace qv
