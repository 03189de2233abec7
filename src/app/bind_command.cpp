#include "app/bind_command.h"

#include <charconv>

#include "core/game.h"
#include "core/keyboard.h"
#include "loop/main_loop.h"
#include "data/config_file.h"
#include "data/save_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/desktop_parts.h"
#include "platform/posix/user_folders.h"
#include "platform/sdl/sdl_key_names.h"

namespace qv {
namespace {

struct Action {
  const char* name;
  int KeyBindings::*binding;
};
// The order here is the order of the printed lines. The refusal text in ParseBinding spells these
// names out again, so a new action has to be added in both places.
constexpr Action kActions[] = {{"jump", &KeyBindings::jump}, {"spare", &KeyBindings::spare},
                               {"left", &KeyBindings::left}, {"right", &KeyBindings::right},
                               {"down", &KeyBindings::down}, {"up", &KeyBindings::up},
                               {"pause", &KeyBindings::pause}, {"save", &KeyBindings::save}};
constexpr int kLastCode = 255;
constexpr int kScreenshotKey = kVkF1 + 11;

// A code of digits only; callers leave a single digit to mean the digit's key.
// No key gives code 0, so a binding to it could never be pressed.
bool ParseCode(const std::string& digits, int& vk) {
  if (digits.size() > 3) return false;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, vk);
  return error == std::errc() && stop == end && vk >= 1 && vk <= kLastCode;
}

}  // namespace

bool ParseBinding(const std::string& word, BindRequest& out, std::string& why) {
  size_t eq = word.find('=');
  std::string action = word.substr(0, eq);
  const Action* found = nullptr;
  for (const Action& a : kActions)
    if (action == a.name) found = &a;
  if (eq == std::string::npos || !found) {
    why = "not ACTION=KEY with an action of jump, spare, left, right, down, up, pause, save: \"" + word + "\"";
    return false;
  }
  std::string key = word.substr(eq + 1);
  int vk = 0;
  bool number = key.size() > 1 && key.find_first_not_of("0123456789") == std::string::npos;
  if (number && !ParseCode(key, vk)) {
    why = "\"" + key + "\" is no key code (1 to 255)";
    return false;
  }
  if (!number && (vk = VirtualKeyFromName(key)) == 0) {
    why = "no key named \"" + key + "\" has a key code here (quorvelin --key-names lists the names)";
    return false;
  }
  if (vk == kScreenshotKey) {
    why = "F12 takes screenshots and never reaches the game";
    return false;
  }
  out.binding = found->binding;
  out.vk = vk;
  return true;
}

std::string BindingLines(const KeyBindings& keys) {
  std::string lines;
  for (const Action& a : kActions) lines += std::string(a.name) + "=" + KeyNameOf(keys.*a.binding) + "\n";
  return lines;
}

int RunBindCommand(const std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  std::vector<BindRequest> requests;
  for (const std::string& word : words) {
    BindRequest r;
    std::string why;
    if (!ParseBinding(word, r, why)) {
      std::fprintf(err, "quorvelin: --bind: %s\n", why.c_str());
      return 2;
    }
    requests.push_back(r);
  }

  const ProgramFolders folders = FindProgramFolders();
  DesktopInstanceLock lock;
  if (!requests.empty() && lock.AnotherInstanceRunning(folders)) {
    // It writes its own bindings when it closes, which would undo these.
    std::fprintf(err, "quorvelin: --bind: the program is running; close it first\n");
    return 1;
  }
  // The configuration's own routines read and write the file; they need a
  // game on a platform, and the one without a window serves here.
  HeadlessScript script;
  script.programDir = folders.programFolder;
  script.configBeside = ConfigBesideProgram(folders);
  HeadlessPlatform platform(script);
  Game game(platform);
  SetStartValues(game);
  // The player's own reading: what is shown and kept is what the player starts from.
  int failure = ReadConfiguration(game, "nothing is changed");
  for (const HeadlessEvent& e : platform.EventsOf(EventKind::Problem))
    std::fprintf(err, "quorvelin: %s\n", e.Text("text").c_str());
  // A configuration that is there but unreadable is neither shown as defaults nor written over.
  if (failure != 0 && failure != kErrFileNotFound && failure != kErrPathNotFound) return 1;

  KeyBindings keys = BindingsOf(game.g);
  if (requests.empty()) {
    std::fputs(BindingLines(keys).c_str(), out);
    return 0;
  }
  for (const BindRequest& r : requests) keys.*r.binding = r.vk;
  SetBindings(game.g, keys);
  try {
    EnsureSystemFolder(game);
    WriteConfigFile(game);
  } catch (const RuntimeFailure& f) {
    std::fprintf(err, "quorvelin: cannot write %s: %d %s\n", ConfigFilePath(game).c_str(), f.number,
                 f.description.c_str());
    return 1;
  }
  return 0;
}

}  // namespace qv
