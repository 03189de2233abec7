#include "app/replay_options.h"

#include <algorithm>
#include <cstdlib>

#include "app/session_script.h"
#include "core/keys.h"
#include "data/program_files.h"
#include "platform/posix/posix_files.h"

namespace qv {

namespace {

[[noreturn]] void Usage(const std::string& problem) { throw ReplayUsageError(problem); }

long ParseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') Usage("bad " + what + ": " + text);
  return v;
}

int ParseKey(const std::string& name) {
  const auto& named = ReplayKeyNames();
  if (auto it = named.find(name); it != named.end()) return it->second;
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) return name[0];
  if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
    long n = ParseNumber(name.substr(1), "key");
    if (n >= 1 && n <= 12) return static_cast<int>(kVkF1 + n - 1);
  }
  long vk = ParseNumber(name, "key");
  if (vk < 0 || vk > 255) Usage("key code out of range: " + name);
  return static_cast<int>(vk);
}

// Turns count from 1.
long ParseTurn(const std::string& text) {
  long turn = ParseNumber(text, "turn");
  if (turn < 1) Usage("turns count from 1: " + text);
  return turn;
}

std::pair<long, long> ParseRange(const std::string& text) {
  auto dash = text.find('-');
  if (dash == std::string::npos) Usage("bad range: " + text);
  long from = ParseTurn(text.substr(0, dash)), to = ParseTurn(text.substr(dash + 1));
  if (from > to) Usage("range ends before it begins: " + text);
  return {from, to};
}

int ParseButton(const std::string& name) {
  if (name == "left") return kButtonLeft;
  if (name == "middle") return kButtonMiddle;
  if (name == "right") return kButtonRight;
  Usage("unknown mouse button: " + name);
}

// "A,B" as two numbers.
std::pair<long, long> ParsePair(const std::string& text, const std::string& what) {
  auto comma = text.find(',');
  if (comma == std::string::npos) Usage("bad " + what + ": " + text);
  return {ParseNumber(text.substr(0, comma), what), ParseNumber(text.substr(comma + 1), what)};
}

// "VALUE@REST": the value and what follows the last '@'.
std::pair<std::string, std::string> SplitAt(const std::string& option, const std::string& text) {
  auto at = text.rfind('@');
  if (at == std::string::npos) Usage("bad " + option + ": " + text);
  return {text.substr(0, at), text.substr(at + 1)};
}

}  // namespace

ReplayOptions ParseReplayArguments(std::vector<std::string> argList) {
  ReplayOptions o;
  HeadlessScript& script = o.script;
  HeadlessEditorScript& editorScript = o.editorScript;
  std::vector<std::string> words;
  // A recorded session: its lines take the place of the file's name among the arguments.
  auto expand = [&](size_t at, const std::string& path) {
    std::string text;
    PosixFiles files;
    if (files.ReadFile(path, kAnyLength, text) != 0) Usage("cannot read " + path);
    SessionScript session = ParseSessionScript(text);
    o.expectedFinal = session.finalState;
    std::vector<std::string> lines = session.options;
    if (!session.words.empty()) lines.push_back("--");
    lines.insert(lines.end(), session.words.begin(), session.words.end());
    argList.insert(argList.begin() + static_cast<long>(at), lines.begin(), lines.end());
  };
  const int argCount = static_cast<int>(argList.size());
  if (argCount >= 1) {
    const std::string& last = argList.back();
    bool script = last.size() > 5 && last.compare(last.size() - 5, 5, ".args") == 0 && last.rfind("--", 0) != 0;
    bool afterVerify = argCount >= 2 && argList[argCount - 2] == "--verify";
    if (script && !afterVerify && std::find(argList.begin(), argList.end(), "--") == argList.end()) {
      o.verifyPath = last;
      argList.pop_back();
      expand(argList.size(), o.verifyPath);
    }
  }
  for (size_t i = 0; i < argList.size(); ++i) {
    std::string a = argList[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argList.size()) Usage(a + " needs a value");
      return argList[++i];
    };
    if (!words.empty() || a == "--") {
      if (a == "--" && words.empty()) {
        for (++i; i < argList.size(); ++i) words.push_back(argList[i]);
        break;
      }
      words.push_back(a);
    } else if (a == "--help") {
      o.help = true;
      return o;
    } else if (a == "--program-dir") {
      script.programDir = value();
    } else if (a == "--turns") {
      script.maxTurns = ParseNumber(value(), "turn count");
    } else if (a == "--hold" || a == "--tap") {
      std::string v = value();
      auto at = v.find('@');
      if (at == std::string::npos) Usage("bad " + a + ": " + v);
      int vk = ParseKey(v.substr(0, at));
      if (a == "--hold") {
        auto [from, to] = ParseRange(v.substr(at + 1));
        script.holds.push_back({vk, from, to});
      } else {
        script.taps.push_back({vk, ParseTurn(v.substr(at + 1))});
      }
    } else if (a == "--inactive") {
      auto [from, to] = ParseRange(value());
      script.inactive.push_back({from, to});
    } else if (a == "--close") {
      script.closeTurns.push_back(ParseTurn(value()));
    } else if (a == "--drop") {
      std::string v = value();
      auto at = v.rfind('@');  // the path itself may hold an '@'
      if (at == std::string::npos || at == 0) Usage("bad --drop: " + v);
      script.drops.push_back({v.substr(0, at), ParseTurn(v.substr(at + 1))});
    } else if (a == "--open") {
      script.openAnswers.push_back(value());
    } else if (a == "--seed") {
      script.seed = static_cast<uint32_t>(ParseNumber(value(), "seed"));
    } else if (a == "--state") {
      std::string v = value();
      if (v == "all") o.allStates = true;
      else o.stateTurns.insert(ParseTurn(v));
    } else if (a == "--state-map") {
      o.withMap = true;
    } else if (a == "--shot") {
      std::string v = value();
      auto colon = v.find(':');
      if (colon == std::string::npos) Usage("bad --shot: " + v);
      o.shots.emplace(ParseTurn(v.substr(0, colon)), v.substr(colon + 1));
    } else if (a == "--log") {
      o.log = true;
    } else if (a == "--verify") {
      o.verify = true;
      o.verifyPath = value();
      expand(i + 1, o.verifyPath);
    } else if (a == "--config-record") {
      if (!DecodeBase64(value(), o.configRecord)) Usage("--config-record is not base64");
      o.haveConfig = true;
    } else if (a == "--save-file") {
      std::string v = value();
      auto colon = v.find(':');
      std::string name = v.substr(0, colon), bytes;
      // Only a plain name: the script decides what is written, never where outside system/.
      if (colon == std::string::npos || !IsSaveFileName(name)) Usage("bad --save-file name: " + name);
      if (!DecodeBase64(v.substr(colon + 1), bytes)) Usage("--save-file is not base64: " + name);
      o.saveFiles.emplace_back(name, bytes);
    } else if (a == "--edit") {
      o.edit = true;
    } else if (a == "--new") {
      o.makeNew = true;
    } else if (a == "--mouse") {
      auto [where, turn] = SplitAt(a, value());
      auto [x, y] = ParsePair(where, "pointer position");
      editorScript.mouse.push_back({static_cast<int>(x), static_cast<int>(y), ParseTurn(turn)});
    } else if (a == "--window") {
      auto [size, turn] = SplitAt(a, value());
      auto [w, h] = ParsePair(size, "window size");
      if (w < 1 || h < 1) Usage("bad window size: " + size);
      editorScript.windows.push_back({static_cast<int>(w), static_cast<int>(h), ParseTurn(turn)});
    } else if (a == "--button") {
      auto [button, range] = SplitAt(a, value());
      auto [from, to] = ParseRange(range);
      editorScript.buttons.push_back({ParseButton(button), from, to});
    } else if (a == "--click") {
      auto [button, turn] = SplitAt(a, value());
      editorScript.clicks.push_back({ParseButton(button), ParseTurn(turn)});
    } else if (a == "--wheel") {
      auto [steps, turn] = SplitAt(a, value());
      editorScript.wheels.push_back({static_cast<int>(ParseNumber(steps, "wheel steps")), ParseTurn(turn)});
    } else if (a == "--text") {
      auto [text, turn] = SplitAt(a, value());
      editorScript.texts.push_back({text, ParseTurn(turn)});
    } else if (a.rfind("--", 0) == 0) {
      Usage("unknown option " + a);
    } else {
      words.push_back(a);
    }
  }
  for (size_t i = 0; i < words.size(); ++i) script.commandLine += (i ? " " : "") + words[i];
  if (o.makeNew && !o.edit) Usage("--new goes with --edit");
  if (o.verify && o.expectedFinal.empty()) Usage(o.verifyPath + " has no \"# final\" line");
  return o;
}

bool WriteSessionFiles(Host& host, Files& files, const ReplayOptions& o) {
  if (!o.haveConfig && o.saveFiles.empty()) return true;
  const std::string system = host.ProgramFolder() + "/" + kSystemFolderName;
  bool written = files.MakeFolder(system) == 0;
  if (o.haveConfig) written = written && files.WriteFileAtomically(system + "/config.dat", o.configRecord) == 0;
  for (const auto& [name, bytes] : o.saveFiles)
    written = written && files.WriteFileAtomically(system + "/" + name, bytes) == 0;
  return written;
}

}  // namespace qv
