// quorvelin-replay: runs the real start-up, frame loop and shutdown on the
// headless platform as fast as the machine allows, and prints what happened
// as JSON lines.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/editor_json.h"
#include "app/json_text.h"
#include "app/session_script.h"
#include "app/state_json.h"
#include "core/escaped_text.h"
#include "core/keys.h"
#include "loop/main_loop.h"
#include "data/program_files.h"
#include "platform/headless/headless_editor_host.h"
#include "platform/headless/headless_platform.h"
#include "platform/posix/user_folders.h"

namespace {

const char* kUsage =
    "usage: quorvelin-replay [options] [--] [COMMAND LINE...]\n"
    "  --program-dir DIR   the program folder (its system/ holds config.dat, saves, select.wav)\n"
    "  --turns N           run at most N turns, then ask the window to close\n"
    "  --hold KEY@A-B      key held down from turn A through turn B (turns count from 1; a key is down in\n"
    "                      every turn that any of its holds covers, one press where it goes down)\n"
    "  --tap KEY@T         key pressed and released just before turn T's event pump\n"
    "  --inactive A-B      the window is not the active window in turns A through B (keys are not seen\n"
    "                      meanwhile; a key still held when the window is active again counts as a press)\n"
    "  --close T           the user asks to close the window during turn T\n"
    "  --open PATH         the path the next open-file dialog returns (repeatable)\n"
    "  --drop PATH@T       the file PATH is dropped on the window just before turn T's event pump\n"
    "  --seed N            seed of the random generator (default 1)\n"
    "  --state T|all       print the state after turn T (repeatable), or after every turn\n"
    "  --state-map         include the rows of tileMap in every state line\n"
    "  --shot T:FILE.png   write the presented picture of turn T as PNG\n"
    "  --log               print events as they happen\n"
    "  --config-record B64 the configuration record (config.dat, base64) written into system/ before start\n"
    "  --save-file NAME.sav:B64  a save file (base64) written into system/ before start\n"
    "  --verify FILE.args  run a recorded session and compare its final state: exit 0 when it is the same,\n"
    "                      1 with the first field that differs\n"
    "\n"
    "quorvelin-replay FILE.args runs a recorded session (quorvelin --record): one option and its value\n"
    "a line, the command line's words on lines of their own, and a last line \"# final {STATE}\".\n"
    "\n"
    "quorvelin-replay --edit [--new] [options] -- GAME.qvg runs the editor; further options:\n"
    "  --mouse X,Y@T       the pointer is at (X, Y) from turn T on, in the editor window's pixels\n"
    "  --button B@A-B      mouse button B (left, middle, right) held from turn A through turn B\n"
    "  --click B@T         button B pressed and released just before turn T's event pump\n"
    "  --wheel N@T         the wheel turned N steps (positive: away from the user) before turn T\n"
    "  --text STRING@T     text typed (UTF-8) before turn T, as from an input method\n"
    "  --window W,H@T      the editor window resized to W x H before turn T\n";

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "quorvelin-replay: " << problem << "\n" << kUsage;
  std::exit(2);
}

long ParseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') Usage("bad " + what + ": " + text);
  return v;
}

int ParseKey(const std::string& name) {
  const auto& named = qv::ReplayKeyNames();
  if (auto it = named.find(name); it != named.end()) return it->second;
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) return name[0];
  if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string::npos) {
    long n = ParseNumber(name.substr(1), "key");
    if (n >= 1 && n <= 12) return static_cast<int>(qv::kVkF1 + n - 1);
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
  if (name == "left") return qv::kButtonLeft;
  if (name == "middle") return qv::kButtonMiddle;
  if (name == "right") return qv::kButtonRight;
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

void WritePng(const qv::Surface& s, const std::string& path) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!out) return;
  for (int y = 0; y < s.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    for (int x = 0; x < s.width; ++x) row[x] = s.At(x, y) | 0xFF000000u;
  }
  if (IMG_SavePNG(out, path.c_str()) != 0) std::cerr << "quorvelin-replay: cannot write " << path << "\n";
  SDL_FreeSurface(out);
}

struct Printer : qv::TurnObserver {
  qv::HeadlessPlatform* platform = nullptr;
  bool allStates = false, withMap = false;
  bool keepLast = false;  // --verify: the state after the last turn
  std::string lastState;
  std::set<long> stateTurns;
  std::multimap<long, std::string> shots;

  void AfterTurn(qv::Game& game) override {
    long turn = platform->turn();
    if (allStates || stateTurns.count(turn))
      std::cout << qv::StateJson(game, turn, platform->caption(), withMap) << std::endl;
    if (keepLast) lastState = qv::StateJson(game, turn, platform->caption(), false);
    auto [from, to] = shots.equal_range(turn);
    for (auto it = from; it != to; ++it) WritePng(platform->lastPresented(), it->second);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qv::HeadlessScript script;
  qv::HeadlessEditorScript editorScript;
  Printer printer;
  bool log = false, edit = false, makeNew = false;
  std::vector<std::string> words;
  std::vector<std::string> argList(argv + 1, argv + argc);
  std::string configRecord, expectedFinal, verifyPath;
  bool haveConfig = false, verify = false;
  std::vector<std::pair<std::string, std::string>> saveFiles;
  // A recorded session: its lines take the place of the file's name among the arguments.
  auto expand = [&](size_t at, const std::string& path) {
    std::string text;
    qv::PosixFiles files;
    if (files.ReadFile(path, qv::kAnyLength, text) != 0) Usage("cannot read " + path);
    qv::SessionScript session = qv::ParseSessionScript(text);
    expectedFinal = session.finalState;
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
      verifyPath = last;
      argList.pop_back();
      expand(argList.size(), verifyPath);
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
      std::cout << kUsage;
      return 0;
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
      if (v == "all") printer.allStates = true;
      else printer.stateTurns.insert(ParseTurn(v));
    } else if (a == "--state-map") {
      printer.withMap = true;
    } else if (a == "--shot") {
      std::string v = value();
      auto colon = v.find(':');
      if (colon == std::string::npos) Usage("bad --shot: " + v);
      printer.shots.emplace(ParseTurn(v.substr(0, colon)), v.substr(colon + 1));
    } else if (a == "--log") {
      log = true;
    } else if (a == "--verify") {
      verify = true;
      verifyPath = value();
      expand(i + 1, verifyPath);
    } else if (a == "--config-record") {
      if (!qv::DecodeBase64(value(), configRecord)) Usage("--config-record is not base64");
      haveConfig = true;
    } else if (a == "--save-file") {
      std::string v = value();
      auto colon = v.find(':');
      std::string name = v.substr(0, colon), bytes;
      // Only a plain name: the script decides what is written, never where outside system/.
      if (colon == std::string::npos || !qv::IsSaveFileName(name)) Usage("bad --save-file name: " + name);
      if (!qv::DecodeBase64(v.substr(colon + 1), bytes)) Usage("--save-file is not base64: " + name);
      saveFiles.emplace_back(name, bytes);
    } else if (a == "--edit") {
      edit = true;
    } else if (a == "--new") {
      makeNew = true;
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

  // A new game copies its tileset and effects from the sample games that come with the tool.
  if (edit) script.sampleGamesFolder = qv::FindProgramFolders().filesFolder + "/games";
  qv::HeadlessPlatform platform(std::move(script));
  platform.keepEvents = false;
  // Each line goes out as it is written, so a reading program sees it as it happens.
  if (log) platform.onEvent = [](const qv::HeadlessEvent& e) { std::cout << qv::EventJson(e) << std::endl; };
  if (makeNew && !edit) Usage("--new goes with --edit");
  if (edit) {
    const std::string gamePath = platform.script().commandLine;
    if (gamePath.empty()) Usage("--edit needs a game file");
    // The editor's refusals are message boxes: said on standard error, not lost, when no log is asked for.
    if (!log)
      platform.onEvent = [](const qv::HeadlessEvent& e) {
        if (e.kind == qv::EventKind::MsgBox) std::cerr << "quorvelin-replay: " << qv::EscapedText(e.Text("text")) << "\n";
      };
    qv::HeadlessEditorHost host(platform, std::move(editorScript));
    host.afterTurn = [&](const qv::EditorSession& session) {
      long turn = platform.turn();
      if (printer.allStates || printer.stateTurns.count(turn))
        std::cout << qv::EditorStateJson(session, turn, platform.caption(), printer.withMap) << std::endl;
      auto [from, to] = printer.shots.equal_range(turn);
      for (auto it = from; it != to; ++it) WritePng(platform.lastPresented(), it->second);
    };
    int status = qv::RunEditor(host, gamePath, makeNew);
    std::cout.flush();
    return status;
  }
  if (haveConfig || !saveFiles.empty()) {
    const std::string system = platform.ProgramFolder() + "/system";
    qv::Files& files = platform.files();
    bool written = files.MakeFolder(system) == 0;
    if (haveConfig) written = written && files.WriteFileAtomically(system + "/config.dat", configRecord) == 0;
    for (const auto& [name, bytes] : saveFiles)
      written = written && files.WriteFileAtomically(system + "/" + name, bytes) == 0;
    if (!written) {
      std::cerr << "quorvelin-replay: cannot write the session's files into " << system << "\n";
      return 1;
    }
  }
  if (verify && expectedFinal.empty()) Usage(verifyPath + " has no \"# final\" line");
  qv::Game game(platform);
  printer.platform = &platform;
  printer.keepLast = verify;
  game.observer = &printer;
  qv::Main(game);
  std::cout.flush();
  if (!verify) return 0;
  // The music device's position depends on the sound card's clock, which a replay does not have.
  std::string difference = qv::FirstStateDifference(expectedFinal, qv::StateRelativeToCurrentFolder(printer.lastState), {"mciReply"});
  if (difference.empty()) return 0;
  std::cerr << "quorvelin-replay: " << verifyPath << ": the final state differs at " << difference << "\n";
  return 1;
}
