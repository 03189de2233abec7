#include "loop/main_loop.h"

#include <new>

#include "audio/sound.h"
#include "core/keyboard.h"
#include "data/config_file.h"
#include "core/file_names.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "gfx/drawing.h"
#include "loop/turn_guard.h"
#include "play/play_frame.h"
#include "screens/result.h"
#include "screens/options.h"
#include "screens/pause.h"
#include "screens/title.h"

namespace qv {

namespace {

constexpr int kTurnSleepMs = 25;
constexpr long kFramesAfterStartLoad = 100;
constexpr const char* kDevelopSwitch = "/develop";
constexpr const char* kDevelopMessage = "開発者向けモードで起動しています。";

// Runs one step of start-up with failures ignored: a failing step is skipped.
template <class F>
void Step(F&& f) {
  try {
    f();
  } catch (const RuntimeFailure&) {
  } catch (const std::bad_alloc&) {
  }
}

// Runs a screen routine; a failure abandons the rest of it for this turn.
void RunScreen(Game& game, const char* name, void (*routine)(Game&)) {
  if (std::optional<RuntimeFailure> f = RunGuardedTurn([&] { routine(game); }))
    game.platform.host.ReportFrameFailure(name, *f);
}

void LoadAtStart(Game& game, const std::string& path, LoadOrigin origin) {
  game.platform.window.ShowWindow();
  Step([&] { LoadGameFile(game, path, origin); });
  game.g.mode = ModeTitle;
  game.g.frameCount = kFramesAfterStartLoad;
}


// Closes the window for good: the unload event runs its closing branch.
void UnloadWindow(Game& game) {
  if (!game.platform.window.IsWindowOpen()) return;
  int cancel = 0;
  Form_Unload(game, cancel);
  if (cancel == 0) game.platform.window.CloseWindow();
}

}  // namespace

void SetStartValues(Game& game) {
  GameGlobals& g = game.g;
  g.mode = ModeTitle;
  SetDefaultPalette(g);
  game.picture1.fillColour = g.palette[kColourBackground];
  DrawBuiltinIcon(game.picture5);
  DrawBuiltinBackgroundTile(game.picture4);
  game.platform.window.SetIcon(game.picture5);
  for (Long& entry : g.keyReadyFrame) entry = kKeyLockStart;
  g.frameCount = 0;
  g.gameLoaded = 0;
  g.soundOn = true;
  g.bgmOn = true;
  SetBindings(g, KeyBindings{});
}

void Main(Game& game) {
  Platform& p = game.platform;
  if (p.host.AnotherInstanceRunning()) return;
  // Differs #21: writes killed half-way leave temporary files; the one running copy removes them.
  p.files.RemoveLeftovers(SystemFolderPath(game));
  game.random.Seed(p.input.TimeOfDaySeed());
  SetStartValues(game);

  const std::string commandLine = p.host.CommandLine();
  if (commandLine == kDevelopSwitch) {
    game.develop = true;
    p.host.SetDevelopMode(true);
    Step([&] { p.dialogs.ShowMessage(kDevelopMessage, kAppTitle, MessageIcon::Information); });
  } else if (!commandLine.empty()) {
    LoadAtStart(game, commandLine, LoadOrigin::User);
  }

  int configFailure = -1;
  Step([&] { configFailure = ReadConfiguration(game, "the settings start from their defaults"); });
  if (configFailure == 0) {
    if (!game.g.autoStartGame.empty()) {
      LoadAtStart(game, SystemFolderPath(game) + SlashedPath(StartGameFileName(game)), LoadOrigin::Configuration);
    }
  }

  p.input.SetPadBindings(BindingsOf(game.g));
  // Differs #23: a display that goes away ends the program as a close does, configuration written.
  p.window.OnDisplayLost([&game] { WriteConfigurationAtClose(game); });
  p.window.ShowWindow();
  while (RunTurn(game)) {
  }
  p.window.OnDisplayLost({});  // the game goes before the platform shuts its display
}

void RunModeScreen(Game& game) {
  switch (game.g.mode) {
    case ModeTitle: RunScreen(game, "TitleFrame", TitleFrame); break;
    case ModeOptions: RunScreen(game, "OptionsFrame", OptionsFrame); break;
    case ModePlay: RunScreen(game, "PlayFrame", PlayFrame); break;
    case ModeClearHit:
    case ModeTimeUpHit:
    case ModeMissHit:
    case ModeClearShown:
    case ModeTimeUpShown:
    case ModeMissShown: RunScreen(game, "ResultFrame", ResultFrame); break;
    case ModePause: RunScreen(game, "PauseFrame", PauseFrame); break;
    default: break;  // ModeQuit has no routine
  }
}

bool RunTurn(Game& game) {
  Platform& p = game.platform;
  int closeRequests = p.input.PumpEvents();
  for (int i = 0; i < closeRequests && p.window.IsWindowOpen(); ++i) UnloadWindow(game);
  // Only the title menu takes dropped files; one dropped elsewhere is not kept for later.
  if (game.g.mode != ModeTitle) while (!p.input.TakeDroppedFile().empty()) {}

  if (game.g.mode == ModeQuit) {
    UnloadWindow(game);
    return false;
  }
  RunModeScreen(game);
  game.g.frameCount += 1;
  PresentFrame(game);
  p.host.Sleep(kTurnSleepMs);
  if (game.observer) game.observer->AfterTurn(game);
  return true;
}

void PresentFrame(Game& game) { game.platform.window.Present(game.picture1); }

void WriteConfigurationAtClose(Game& game) {
  try {
    EnsureSystemFolder(game);
    WriteConfigFile(game);
  } catch (const RuntimeFailure&) {
  }
}

void Form_Unload(Game& game, int& cancel) {
  if (game.g.mode != ModeQuit) {
    game.g.mode = ModeQuit;
    cancel = 1;
    return;
  }
  // Closing for good; a failure ends the handler silently and the window closes all the same.
  try {
    EnsureSystemFolder(game);
    WriteConfigFile(game);
    CloseBgm(game);
  } catch (const RuntimeFailure&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace qv
