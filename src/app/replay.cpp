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
#include "app/replay_options.h"
#include "app/session_script.h"
#include "app/state_json.h"
#include "core/keys.h"
#include "loop/main_loop.h"
#include "platform/headless/headless_editor_host.h"
#include "platform/headless/headless_platform.h"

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
  qv::ReplayOptions o;
  try {
    o = qv::ParseReplayArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const qv::ReplayUsageError& e) {
    std::cerr << "quorvelin-replay: " << e.what() << "\n" << kUsage;
    return 2;
  }
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  Printer printer;
  printer.allStates = o.allStates;
  printer.withMap = o.withMap;
  printer.stateTurns = o.stateTurns;
  printer.shots = o.shots;
  qv::HeadlessPlatform platform(std::move(o.script));
  platform.keepEvents = false;
  // Each line goes out as it is written, so a reading program sees it as it happens.
  if (o.log) platform.onEvent = [](const qv::HeadlessEvent& e) { std::cout << qv::EventJson(e) << std::endl; };
  if (o.edit) {
    const std::string gamePath = platform.script().commandLine;
    if (gamePath.empty()) {
      std::cerr << "quorvelin-replay: --edit needs a game file\n" << kUsage;
      return 2;
    }
    qv::HeadlessEditorHost host(platform, std::move(o.editorScript));
    host.afterTurn = [&](const qv::EditorSession& session) {
      long turn = platform.turn();
      if (printer.allStates || printer.stateTurns.count(turn))
        std::cout << qv::EditorStateJson(session, turn, platform.caption(), printer.withMap) << std::endl;
      auto [from, to] = printer.shots.equal_range(turn);
      for (auto it = from; it != to; ++it) WritePng(platform.lastPresented(), it->second);
    };
    int status = qv::RunEditor(host, gamePath, o.makeNew);
    std::cout.flush();
    return status;
  }
  if (!qv::WriteSessionFiles(platform, platform.files(), o)) {
    std::cerr << "quorvelin-replay: cannot write the session's files into " << platform.ProgramFolder() << "/system\n";
    return 1;
  }
  qv::Game game(platform);
  printer.platform = &platform;
  printer.keepLast = o.verify;
  game.observer = &printer;
  qv::Main(game);
  std::cout.flush();
  if (!o.verify) return 0;
  // The music device's position depends on the sound card's clock, which a replay does not have.
  std::string difference = qv::FirstStateDifference(o.expectedFinal, qv::StateRelativeToCurrentFolder(printer.lastState), {"mciReply"});
  if (difference.empty()) return 0;
  std::cerr << "quorvelin-replay: " << o.verifyPath << ": the final state differs at " << difference << "\n";
  return 1;
}
