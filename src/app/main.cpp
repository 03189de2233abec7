// quorvelin: plays one game file in a window.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/bind_command.h"
#include "app/session_recorder.h"
#include "app/web_export.h"
#include "authoring/check.h"
#include "authoring/editor_host.h"
#include "core/escaped_text.h"
#include "core/game.h"
#include "loop/main_loop.h"
#include "platform/posix/folder_trust.h"
#include "platform/posix/standard_streams.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/display_loss.h"
#include "platform/sdl/sdl_editor_host.h"
#include "platform/sdl/sdl_key_names.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr int kMaxScale = 16;

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: quorvelin [OPTIONS] [GAME.qvg | ARCHIVE.zip | ARCHIVE.lzh | /develop]\n"
               "Plays a Quorvelin game file. A ZIP or LZH archive stands for a folder: named alone it\n"
               "plays the first game file inside, and a path may lead through it (pack.zip/dir/game.qvg).\n"
               "While the program runs, starting it again with a game hands that game to it.\n"
               "\n"
               "GAME.qvg may lie inside a ZIP or LZH archive, read without extracting it:\n"
               "PACK.zip plays the first game file inside, PACK.zip/DIR/GAME.qvg any other.\n"
               "\n"
               "  --scale N      window scale, a whole number from 1 to %d (default: fits the desktop)\n"
               "  --fullscreen   start in fullscreen; Alt+Enter or F11 switches\n"
               "  --edit [GAME.qvg]       open the game in the level editor; without one, choose it\n"
               "  --edit --new DIR/NAME.qvg  make a new game from a template and edit it\n"
               "  --bind [ACTION=KEY ...]\n"
               "                 change key bindings in the configuration and exit; ACTION is one of\n"
               "                 jump, spare, left, right, down, up, pause, save; KEY a key name such as\n"
               "                 Z, Space, \"Left Shift\", \"Keypad 4\", or a key code of two digits or more;\n"
               "                 without bindings it prints the current ones\n"
               "  --key-names    print every key name --bind takes, with its key code, and exit\n"
               "  --check [--strict] GAME.qvg...  check game files and print their errors and warnings;\n"
               "                 the status is 1 when there is an error, with --strict also a warning\n"
               "                 (an archive is checked by its first game file, named by its path inside)\n"
               "  --record FILE.args   play as usual and write the session, as quorvelin-replay runs it,\n"
               "                 to FILE.args when the program ends\n"
               "  --export-web GAME.qvg|PACK.zip OUTDIR\n"
               "                 write a static web site that plays the game into OUTDIR (new or\n"
               "                 empty) and the same site as OUTDIR.zip, from the built web player\n"
               "  --version      print the version and exit\n"
               "  -h, --help     print this help and exit\n"
               "  --             end of options (a game path that begins with '-' comes after it)\n"
               "\n"
               "  /develop       in place of a game: also report every frame failure and every\n"
               "                 sound file that cannot be played on standard error\n"
               "\n"
               "F12 saves the picture as the window shows it, as a PNG file in the Quorvelin\n"
               "folder of the pictures folder (~/Pictures/Quorvelin unless the desktop names\n"
               "another); the game does not see that key.\n"
               "\n"
               "Messages and the Open dialog are in English when LANGUAGE, LC_ALL, LC_MESSAGES\n"
               "or LANG (the first one set) begins with \"en\", else in Japanese.\n",
               kMaxScale);
}

// The result of reading the command line. With exitNow set, the work is already done or refused,
// and main returns exitStatus without opening a window.
struct Arguments {
  qv::SdlPlatformOptions platform;
  bool edit = false, makeNew = false;  // the level editor instead of the player
  bool exitNow = false;
  int exitStatus = 0;
  std::string recordPath;  // --record: where the session's replay script goes
};

bool ParseScale(const char* text, int& scale) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // The first test catches text with no number at all, the second a tail as in "2x". The range is
  // checked while the value is still a long, so the cast below cannot cut it, and a refused text
  // leaves scale as it was.
  if (end == text || *end != '\0' || value < 1 || value > kMaxScale) return false;
  scale = static_cast<int>(value);
  return true;
}

Arguments Refuse(const std::string& why) {
  std::fprintf(stderr, "quorvelin: %s\n", qv::EscapedText(why).c_str());
  PrintUsage(stderr);
  Arguments args;
  args.exitNow = true;
  args.exitStatus = 2;
  return args;
}

// The checker needs files and pictures only: no window, no sound device.
int CheckGames(std::vector<std::string> games) {
  // Authors' CI may fail on warnings too.
  const bool strict = !games.empty() && games.front() == "--strict";
  if (strict) games.erase(games.begin());
  if (games.empty()) {
    std::fprintf(stderr, "quorvelin: --check needs at least one game file\n");
    PrintUsage(stderr);
    return 2;
  }
  qv::HeadlessPlatform platform;
  bool failed = false;
  for (const std::string& path : games) {
    std::string shown;
    for (const qv::CheckNote& note : qv::CheckGameFile(platform, path, &shown)) {
      std::printf("%s\n", qv::EscapedText(qv::FormatCheckNote(shown, note)).c_str());
      failed |= strict || note.level == qv::CheckLevel::Error;
    }
  }
  return failed ? 1 : 0;
}

Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // Any other word that begins with '-' is an option, so a mistyped one is not taken for a game.
    if (arg.empty() || arg[0] != '-') break;
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      args.exitNow = true;
      return args;
    }
    if (arg == "--version") {
      std::printf("%s\n", qv::kAppTitle);
      args.exitNow = true;
      return args;
    }
    if (arg == "--edit" || arg == "--new") {
      (arg == "--edit" ? args.edit : args.makeNew) = true;
      continue;
    }
    if (arg == "--check") {
      // Every later word is a game file to check, after --strict when it comes first.
      args.exitNow = true;
      args.exitStatus = CheckGames(std::vector<std::string>(argv + i + 1, argv + argc));
      return args;
    }
    if (arg == "--bind") {
      // Every later word is a binding; "Left Shift" comes as one quoted word.
      args.exitNow = true;
      args.exitStatus = qv::RunBindCommand(std::vector<std::string>(argv + i + 1, argv + argc), stdout, stderr);
      return args;
    }
    if (arg == "--key-names") {
      for (const qv::NamedKey& key : qv::NamedKeys())
        if (key.name != "F12") std::printf("%d %s\n", key.vk, key.name.c_str());  // F12 is the screenshot key
      args.exitNow = true;
      return args;
    }
    if (arg == "--export-web") {
      args.exitNow = true;
      if (argc - i != 3) return Refuse("--export-web needs a game and a new folder");
      args.exitStatus = qv::ExportWebSite(argv[i + 1], argv[i + 2], qv::FindWebSite(), stderr);
      return args;
    }
    if (arg == "--record") {
      if (i + 1 >= argc) return Refuse("--record needs a file");
      args.recordPath = argv[++i];
      continue;
    }
    if (arg == "--fullscreen") {
      args.platform.window.fullscreen = true;
      continue;
    }
    if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
      std::string value = arg == "--scale" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(std::strlen("--scale="));
      if (ParseScale(value.c_str(), args.platform.window.scale)) continue;
      return Refuse("bad scale: \"" + value + "\"");
    }
    // Differs #1: a word beginning with '-' is an option, so a mistyped one is never taken for a game.
    return Refuse("unknown option: " + arg);
  }
  // The rest is the command line the game sees, as one text.
  for (int first = i; i < argc; ++i) {
    if (i > first) args.platform.commandLine += ' ';
    args.platform.commandLine += argv[i];
  }
  return args;
}

// Called before any window or sound device is opened, because SDL looks at such hints when it
// creates the things they concern. "nearest" keeps enlarged pixels sharp, and the "0" asks X11
// window managers to leave the compositor on.
void SetSdlHints() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, qv::kProgramName);
}

// A fault of the program's own, caught last so it ends the program with its
// name said (the editor has kept its unsaved edits by then), not by an abort.
int InternalError(const std::exception& e) {
  std::fprintf(stderr, "quorvelin: internal error: %s\n", qv::EscapedText(e.what()).c_str());
  return 70;
}

// The game played through a recorder; its script is written when the game has
// ended, or when the display is lost under it (the status then says the session was cut short).
int PlayRecorded(Arguments args) {
  try {
    qv::SdlPlatform platform(std::move(args.platform));
    qv::Files& files = platform.files();
    const std::string target = files.AbsolutePath(args.recordPath);
    // Known before the session is played, not lost with it at the end.
    if (std::string problem = qv::FileWriteProblem(target); !problem.empty()) {
      std::fprintf(stderr, "quorvelin: cannot record the session: %s\n", qv::EscapedText(problem).c_str());
      return 1;
    }
    // One line of the script holds the command line.
    if (platform.host().CommandLine().find_first_of("\r\n") != std::string::npos) {
      std::fprintf(stderr, "quorvelin: a command line with a line break cannot be recorded\n");
      return 2;
    }
    qv::SessionRecorder recorder(platform, [&platform] { return platform.window().caption(); });
    auto writeScript = [&](bool cutShort) -> int {
      int failure = files.WriteFileAtomically(target, recorder.Script(cutShort));
      if (failure) std::fprintf(stderr, "quorvelin: cannot write %s (error %d)\n", qv::EscapedText(args.recordPath).c_str(), failure);
      return failure ? 1 : 0;
    };
    // Written as the configuration is when the display goes away; the status says the session was cut short.
    qv::AfterDisplayLoss([&] {
      writeScript(true);
      return 1;
    });
    recorder.NoteStartFiles();
    {
      qv::Game game(recorder.parts());
      game.observer = &recorder;
      qv::Main(game);
    }
    qv::AfterDisplayLoss({});
    return writeScript(false);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "quorvelin: %s\n", qv::EscapedText(e.what()).c_str());
    return 1;
  }
}

int Run(int argc, char** argv, qv::StandardStreams& streams) {
  Arguments args = ParseArguments(argc, argv);
  if (args.exitNow) return args.exitStatus;
  SetSdlHints();
  if (args.makeNew && !args.edit) return Refuse("--new goes with --edit").exitStatus;
  if (args.edit && !args.recordPath.empty()) return Refuse("--record goes with play, not --edit").exitStatus;
  if (args.edit && args.makeNew && args.platform.commandLine.empty())
    return Refuse("--edit --new needs the new game's path").exitStatus;
  streams.BeforeWindow();
  if (args.edit) {
    try {
      qv::SdlEditorHost host;
      return qv::RunEditor(host, args.platform.commandLine, args.makeNew);
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "quorvelin: %s\n", qv::EscapedText(e.what()).c_str());
      return 1;
    }
  }
  if (!args.recordPath.empty()) return PlayRecorded(std::move(args));
  try {
    qv::SdlPlatform platform(std::move(args.platform));
    qv::Game game(platform);
    qv::Main(game);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "quorvelin: %s\n", qv::EscapedText(e.what()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qv::StandardStreams streams;
  int status = 0;
  try {
    status = Run(argc, argv, streams);
  } catch (const std::exception& e) {
    status = InternalError(e);
  }
  return streams.Finish(status);
}
