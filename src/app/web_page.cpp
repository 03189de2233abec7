// quorvelin.js: the player in the page. Without arguments, or with a game's path, it plays as
// the desktop program does; with "--args FILE.args" it runs that recorded session on the real
// canvas at the real pace and tells the page the state of every turn and whether the final
// state is the recorded one (window.quorvelin in web/page.js).
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/replay_options.h"
#include "app/session_script.h"
#include "app/state_json.h"
#include "data/program_files.h"
#include "loop/main_loop.h"
#include "platform/web/web_platform.h"

namespace {

// Where the program's own files are: system/ below it is the page's IndexedDB, or an empty
// folder in memory for a recorded session.
constexpr char kProgramFolder[] = "/quorvelin";

// The state after the last completed turn, as the replay tool prints it; the page reads it
// through window.quorvelin.state().
std::string gState;

// Between two turns the game stands as the last turn left it, so in play the state is written
// only when the page asks for it (it cost about a third of a turn); asked while a dialog holds a
// turn, it is that turn's so far. A recorded session keeps it every turn, and so does the turn
// that ends the game (mode quit), for the final state: the last turn, which closes the window,
// comes after it.
struct KeepState : qv::TurnObserver {
  qv::WebPlatform* platform = nullptr;
  qv::Game* game = nullptr;
  bool everyTurn = false;
  bool stale = false;
  void AfterTurn(qv::Game& g) override {
    stale = !everyTurn && g.g.mode != qv::ModeQuit;
    if (!stale) Keep();
  }
  void Keep() { gState = qv::StateJson(*game, platform->turn(), platform->caption(), false); }
  const std::string& State() {
    if (stale) Keep();
    stale = false;
    return gState;
  }
};

EM_JS(void, PageFinished, (const char* difference, int compared, const char* state), {
  Module.qvVerify = compared ? (UTF8ToString(difference) || null) : undefined;
  Module.qvFinalState = UTF8ToString(state);
  Module.qvFinished = true;
});

// The next turn after `ms` milliseconds, from the browser's event loop: the page stays live
// between turns without the program being suspended.
EM_JS(void, PageNextTurn, (int ms), { setTimeout(() => Module._QuorvelinTurn(), ms); });

// What the run needs from one turn to the next, the page's callbacks being its only loop.
struct Run {
  qv::ReplayRun replay;
  std::unique_ptr<qv::WebPlatform> platform;
  std::unique_ptr<qv::Game> game;
  KeepState observer;
};
Run* gRun = nullptr;

void Finish() {
  std::string difference;
  const qv::ReplayRun& run = gRun->replay;
  if (run.verify || !run.expectedFinal.empty())
    difference = qv::FirstStateDifference(run.expectedFinal, qv::StateRelativeToFolders(gState, kProgramFolder), {"mciReply"});
  PageFinished(difference.c_str(), run.expectedFinal.empty() ? 0 : 1, gState.c_str());
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* QuorvelinState() { return gRun ? gRun->observer.State().c_str() : ""; }

// One turn of the frame loop (pump, screen, present), then the next after the turn's sleep.
extern "C" EMSCRIPTEN_KEEPALIVE void QuorvelinTurn() {
  gRun->platform->TurnBegins();
  if (!qv::RunTurn(*gRun->game)) {
    qv::EndMain(*gRun->game);
    Finish();
    return;
  }
  PageNextTurn(gRun->platform->TurnEnds());
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool scripted = args.size() == 2 && args[0] == "--args";
  gRun = new Run;  // lives as long as the page
  qv::ReplayRun& run = gRun->replay;
  if (scripted) {
    try {
      run = qv::ReadReplayArguments({args[1]});
    } catch (const qv::UsageError& e) {
      std::cerr << "quorvelin: " << args[1] << ": " << e.what() << "\n";
      PageFinished(e.what(), 1, "");
      return 2;
    }
  } else {
    run.words = args;
  }
  for (size_t i = 0; i < run.words.size(); ++i) run.script.commandLine += (i ? " " : "") + run.words[i];
  run.script.programDir = kProgramFolder;
  gRun->platform = std::make_unique<qv::WebPlatform>(run.script, scripted);
  qv::WebPlatform& platform = *gRun->platform;
  platform.keepEvents = false;
  // A session's system/ starts empty: its start files are laid out as they were.
  const std::string system = std::string(kProgramFolder) + "/" + qv::kSystemFolderName;
  for (const auto& [name, file] : run.startFiles) {
    if (!file.bytes) continue;
    qv::Files& files = platform.files();
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      files.MakeFolder(system + "/" + name.substr(0, slash));
    if (files.WriteFileAtomically(system + "/" + name, *file.bytes) != 0)
      std::cerr << "quorvelin: cannot write " << system << "/" << name << "\n";
  }
  gRun->game = std::make_unique<qv::Game>(platform);
  gRun->observer.platform = &platform;
  gRun->observer.game = gRun->game.get();
  gRun->observer.everyTurn = scripted;
  gRun->game->observer = &gRun->observer;
  if (qv::StartMain(*gRun->game))
    PageNextTurn(0);
  else
    Finish();
  return 0;
}
