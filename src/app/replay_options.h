// The replay tool's command line and the recorded sessions it runs: one
// table of options, read in any order before "--"; a recording may hold only
// the options that make up a session, and the user's own always win.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_editor_host.h"
#include "platform/headless/headless_platform.h"

namespace qv {

// A command line or a recording the tool cannot run; exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ReplayRun {
  HeadlessScript script;
  HeadlessEditorScript editorScript;
  bool programDirGiven = false;
  bool log = false, edit = false, makeNew = false, help = false;
  bool allStates = false, withMap = false;
  // --turn-work: each turn's own work timed (from its event pump to its sleep) and its mean told
  // at the end; paced, the sleeps between the turns are slept for real, as the player does.
  enum class TurnWork { Off, BackToBack, Paced } turnWork = TurnWork::Off;
  std::set<long> stateTurns;
  std::multimap<long, std::string> shots;  // turn -> PNG path

  // A file the session starts with in system/: its bytes, or nothing when it
  // was absent. `fromRecording` files never replace a different one.
  struct StartFile {
    std::optional<std::string> bytes;
    bool fromRecording = false;
  };
  std::map<std::string, StartFile> startFiles;  // "config.dat", "NAME.sav"

  std::string recordingPath;  // a recorded session to run; empty for none
  bool verify = false;
  std::string expectedFinal;  // the recording's "# final" state
  std::vector<std::string> words;
};

// Reads the tool's arguments and the recording they name; throws UsageError.
ReplayRun ReadReplayArguments(const std::vector<std::string>& args);

// The options of the table, for the usage text.
extern const char* const kReplayUsage;

}  // namespace qv
