// quorvelin-replay: runs the real start-up, frame loop and shutdown on the
// headless platform as fast as the machine allows, and prints what happened
// as JSON lines.
#include <SDL.h>
#ifdef _WIN32
#include <process.h>
#endif
#include <SDL_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/editor_json.h"
#include "app/json_text.h"
#include "app/replay_options.h"
#include "app/session_script.h"
#include "app/state_json.h"
#include "core/escaped_text.h"
#include "core/keys.h"
#include "loop/main_loop.h"
#include "platform/headless/headless_editor_host.h"
#include "platform/headless/headless_platform.h"
#include "platform/posix/folder_trust.h"
#include "platform/posix/user_folders.h"

namespace {

void WritePng(const qv::Surface& s, const std::string& path) {
  // A picture is never written through a link someone else planted where it goes.
  if (qv::IsForeignLink(path)) {
    std::cerr << "quorvelin-replay: not writing " << path << ": it is a link owned by another user\n";
    return;
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!out) return;
  for (int y = 0; y < s.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
    for (int x = 0; x < s.width; ++x) row[x] = s.At(x, y) | 0xFF000000u;
  }
  if (IMG_SavePNG(out, path.c_str()) != 0)
    std::cerr << "quorvelin-replay: cannot write " << path << " (" << IMG_GetError() << ")\n";
  SDL_FreeSurface(out);
}

// Holds what to print and when, and does it after each turn of play. The platform pointer must be
// set before the game runs, as AfterTurn uses it without a test. An editor run reads the same
// settings through its own callback in main.
struct Printer : qv::TurnObserver {
  qv::HeadlessPlatform* platform = nullptr;
  bool allStates = false, withMap = false;
  bool keepLast = false;  // --verify: the state after the last turn
  std::string lastState;
  std::set<long> stateTurns;
  // A multimap, so that one turn's picture can go to several files.
  std::multimap<long, std::string> shots;

  void AfterTurn(qv::Game& game) override {
    long turn = platform->turn();
    if (allStates || stateTurns.count(turn))
      std::cout << qv::StateJson(game, turn, platform->caption(), withMap) << std::endl;
    // Taken every turn, since no turn is known to be the last until the game has ended. The map is
    // left out even with --state-map, so that option does not change what is compared.
    if (keepLast) lastState = qv::StateJson(game, turn, platform->caption(), false);
    auto [from, to] = shots.equal_range(turn);
    for (auto it = from; it != to; ++it) WritePng(platform->lastPresented(), it->second);
  }
};

// The headless platform with each turn's own work timed, from its event pump to its sleep (what
// the page counts of its turns too); paced, the sleep is slept for real, as the player sleeps.
class TimedPlatform : public qv::HeadlessPlatform {
 public:
  using Clock = std::chrono::steady_clock;
  TimedPlatform(qv::HeadlessScript script, qv::ReplayRun::TurnWork how) : HeadlessPlatform(std::move(script)), how_(how) {}

  int PumpEvents() override {
    if (how_ != qv::ReplayRun::TurnWork::Off) pumpAt_ = Clock::now();
    return HeadlessPlatform::PumpEvents();
  }
  void Sleep(int ms) override {
    HeadlessPlatform::Sleep(ms);
    if (how_ == qv::ReplayRun::TurnWork::Off) return;
    // The first turn fills the caches (glyphs, sounds) once: left out.
    if (++timedTurns_ > 1) work_ += Clock::now() - pumpAt_;
    if (how_ == qv::ReplayRun::TurnWork::Paced) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void Report() const {
    if (how_ == qv::ReplayRun::TurnWork::Off || timedTurns_ < 2) return;
    const double ms = std::chrono::duration<double, std::milli>(work_).count() / static_cast<double>(timedTurns_ - 1);
    char line[160];
    std::snprintf(line, sizeof line, "quorvelin-replay: a turn's own work %.4f ms over %ld turns (%s)\n", ms, timedTurns_ - 1,
                  how_ == qv::ReplayRun::TurnWork::Paced ? "paced" : "back to back");
    std::cerr << line;
  }

 private:
  qv::ReplayRun::TurnWork how_;
  Clock::time_point pumpAt_{};
  Clock::duration work_{};
  long timedTurns_ = 0;
};

// More than a configuration or a save may hold: a longer file is no start file of a session.
constexpr size_t kStartFileBytes = 1u << 20;

// A fresh program folder for a recorded session, removed when the tool ends.
struct TemporaryFolder {
  std::string path;
  TemporaryFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
#ifdef _WIN32
    // No mkdtemp: a name of this process's own, made anew until one is free.
    for (int n = 0; n < 100 && path.empty(); ++n) {
      std::filesystem::path made = base / ("quorvelin-replay-" + std::to_string(::_getpid()) + "-" + std::to_string(n));
      if (std::filesystem::create_directory(made, ec)) path = made.generic_string();
    }
#else
    std::string pattern = (base / "quorvelin-replay-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path = made;
#endif
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// What stops the session's start files from being laid out in `system`, with
// the exit status: a recording never replaces a file of the user's that
// differs from the one it started with.
struct Refusal {
  std::string problem;
  int status = 0;
};

Refusal PlaceStartFiles(qv::Files& files, const std::string& system, const qv::ReplayRun& run) {
  if (run.startFiles.empty()) return {};
  if (files.MakeFolder(system) != 0) return {"cannot make " + system, 1};
  for (const auto& [name, file] : run.startFiles) {
    const std::string path = system + "/" + name;
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      if (files.MakeFolder(system + "/" + name.substr(0, slash)) != 0) return {"cannot make the folder of " + path, 1};
    std::string now;
    const int read = files.ReadFile(path, kStartFileBytes, now);
    const bool present = read == 0 || files.Exists(path);
    if (present && read == 0 && file.bytes && now == *file.bytes) continue;
    if (present && file.fromRecording)
      return {path + " is not the one the session started with (" + (file.bytes ? "it holds other bytes" : "it had none") +
                  "); use an empty program folder, or none for a fresh one",
              2};
    if (!file.bytes) {
      if (present && files.RemoveFile(path) != 0) return {"cannot remove " + path, 1};
      continue;
    }
    if (files.WriteFileAtomically(path, *file.bytes) != 0) return {"cannot write " + path, 1};
  }
  return {};
}

int Run(qv::ReplayRun run) {
  if (run.help) {
    std::cout << qv::kReplayUsage;
    return 0;
  }
  // A recorded session comes from anyone: it plays in a folder of its own unless the user names one.
  std::optional<TemporaryFolder> temporary;
  if (!run.recordingPath.empty() && !run.programDirGiven) {
    if (temporary.emplace().path.empty()) {
      std::cerr << "quorvelin-replay: cannot make a temporary program folder\n";
      return 1;
    }
    run.script.programDir = temporary->path;
  }
  for (size_t i = 0; i < run.words.size(); ++i) run.script.commandLine += (i ? " " : "") + run.words[i];

  // A new game copies its tileset and effects from the sample games that come with the tool.
  if (run.edit) run.script.sampleGamesFolder = qv::FindProgramFolders().filesFolder + "/games";
  TimedPlatform platform(std::move(run.script), run.turnWork);
  platform.keepEvents = false;
  // Each line goes out as it is written, so a reading program sees it as it happens.
  if (run.log) platform.onEvent = [](const qv::HeadlessEvent& e) { std::cout << qv::EventJson(e) << std::endl; };
  if (run.edit) {
    const std::string gamePath = platform.script().commandLine;
    if (gamePath.empty()) throw qv::UsageError("--edit needs a game file");
    // The editor's refusals are message boxes: said on standard error, not lost, when no log is asked for.
    if (!run.log)
      platform.onEvent = [](const qv::HeadlessEvent& e) {
        if (e.kind == qv::EventKind::MsgBox) std::cerr << "quorvelin-replay: " << qv::EscapedText(e.Text("text")) << "\n";
      };
    qv::HeadlessEditorHost host(platform, std::move(run.editorScript));
    host.afterTurn = [&](const qv::EditorSession& session) {
      long turn = platform.turn();
      if (run.allStates || run.stateTurns.count(turn))
        std::cout << qv::EditorStateJson(session, turn, platform.caption(), run.withMap) << std::endl;
      auto [from, to] = run.shots.equal_range(turn);
      for (auto it = from; it != to; ++it) WritePng(platform.lastPresented(), it->second);
    };
    int status = qv::RunEditor(host, gamePath, run.makeNew);
    std::cout.flush();
    return status;
  }
  const std::string program = platform.ProgramFolder(), system = program + "/system";
  for (const std::string& folder : {program, system}) {
    if (std::string problem = qv::FolderTrustProblem(folder); !problem.empty()) {
      std::cerr << "quorvelin-replay: " << problem << "; not using it as the program folder\n";
      return 2;
    }
  }
  if (Refusal refused = PlaceStartFiles(platform.files(), system, run); refused.status != 0) {
    std::cerr << "quorvelin-replay: " << refused.problem << "\n";
    return refused.status;
  }
  qv::Game game(platform);
  Printer printer;
  printer.platform = &platform;
  printer.allStates = run.allStates;
  printer.withMap = run.withMap;
  printer.stateTurns = run.stateTurns;
  printer.shots = run.shots;
  printer.keepLast = run.verify;
  game.observer = &printer;
  qv::Main(game);
  std::cout.flush();
  platform.Report();
  if (!run.verify) return 0;
  // The music device's position depends on the sound card's clock, which a replay does not have.
  std::string difference =
      qv::FirstStateDifference(run.expectedFinal, qv::StateRelativeToFolders(printer.lastState, program), {"mciReply"});
  if (difference.empty()) return 0;
  std::cerr << "quorvelin-replay: " << run.recordingPath << ": the final state differs at " << difference << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(qv::ReadReplayArguments(std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const qv::UsageError& e) {
    std::cerr << "quorvelin-replay: " << e.what() << "\n" << qv::kReplayUsage;
    return 2;
  }
}
