// The replay tool's arguments: the script of keys, focus, closes and dialog answers, what to
// print, and the recorded session to verify. The Node tool and the page read them alike.
#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_editor_host.h"
#include "platform/headless/headless_platform.h"

namespace qv {

struct ReplayUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ReplayOptions {
  HeadlessScript script;
  HeadlessEditorScript editorScript;
  bool help = false, log = false, edit = false, makeNew = false;
  bool allStates = false, withMap = false;
  std::set<long> stateTurns;
  std::multimap<long, std::string> shots;  // turn: PNG file
  bool haveConfig = false;
  std::string configRecord;
  std::vector<std::pair<std::string, std::string>> saveFiles;  // plain names in system/, contents
  bool verify = false;
  std::string verifyPath, expectedFinal;  // the recorded session and its "# final" state
};

// Reads the arguments (a single FILE.args among them expanded); throws ReplayUsageError.
ReplayOptions ParseReplayArguments(std::vector<std::string> args);
// The session's configuration record and save files written into system/; false when one cannot be.
bool WriteSessionFiles(Host& host, Files& files, const ReplayOptions& options);

}  // namespace qv
