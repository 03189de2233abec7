// quorvelin.js: the player in the page. Without arguments, or with a game's path, it plays as
// the desktop program does; with "--args FILE.args" it runs that recorded session on the real
// canvas at the real pace and tells the page the state of every turn and whether the final
// state is the recorded one (window.quorvelin in web/page.js).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "app/replay_options.h"
#include "app/session_script.h"
#include "app/state_json.h"
#include "data/game_file.h"
#include "data/program_files.h"
#include "loop/main_loop.h"
#include "platform/archive/archive_files.h"
#include "platform/common/effects.h"
#include "platform/common/midi.h"
#include "platform/common/picture_loader.h"
#include "platform/web/web_platform.h"

namespace {

// Where the program's own files are: system/ below it is the page's IndexedDB, or an empty
// folder in memory for a recorded session.
constexpr char kProgramFolder[] = "/quorvelin";

// The state after the last completed turn, as the replay tool prints it; the page reads it
// through window.quorvelin.state().
std::string gState;

// While the program sleeps between turns the game stands as the last turn left it, so in play the
// state is written only when the page asks for it (it cost about a third of a turn); asked while
// a dialog holds a turn, it is that turn's so far. A recorded session keeps it every turn, and so
// does the turn that ends the game (mode quit), for the final state: the last turn, which closes
// the window, comes after it.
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
    if (game && stale) Keep();
    stale = false;
    return gState;
  }
};
KeepState gObserver;

EM_JS(void, PageFinished, (const char* difference, int compared, const char* state), {
  Module.qvVerify = compared ? (UTF8ToString(difference) || null) : undefined;
  Module.qvFinalState = UTF8ToString(state);
  Module.qvFinished = true;
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* QuorvelinState() { return gObserver.State().c_str(); }

// The longest file the player reads, an archive: the page keeps only the size of a longer one it is given.
extern "C" EMSCRIPTEN_KEEPALIVE double QuorvelinLargestRead() {
  return static_cast<double>(std::max<uint64_t>({qv::ArchiveLimits::kArchiveBytes, qv::kMaxPictureFileBytes, qv::kMaxGameFileBytes,
                                                 qv::kMaxEffectFileBytes, qv::kMaxMidiFileBytes}));
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool scripted = args.size() == 2 && args[0] == "--args";
  qv::ReplayRun run;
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
  qv::WebPlatform platform(std::move(run.script), scripted);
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
  qv::Game game(platform);
  gObserver.platform = &platform;
  gObserver.game = &game;
  gObserver.everyTurn = scripted;
  game.observer = &gObserver;
  qv::Main(game);
  gObserver.game = nullptr;  // gone with this function
  std::string difference;
  if (run.verify || !run.expectedFinal.empty())
    difference = qv::FirstStateDifference(run.expectedFinal, qv::StateRelativeToFolders(gState, kProgramFolder), {"mciReply"});
  PageFinished(difference.c_str(), run.expectedFinal.empty() ? 0 : 1, gState.c_str());
  return 0;
}
