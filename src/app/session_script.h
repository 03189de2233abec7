// The .args form of a recorded session: one item a line, read back as the
// replay tool's arguments, with the state the session ended in.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qv {

// The key names the replay tool takes beside the letters, digits and F1..F12.
const std::map<std::string, int>& ReplayKeyNames();
// The name of a virtual-key code in a script: its name, else its number.
std::string ReplayKeyName(int vk);

std::string EncodeBase64(const std::string& bytes);
bool DecodeBase64(const std::string& text, std::string& bytes);  // false when `text` is not base64

// A file below system/ that a recording may carry (the start game and what
// lies beside it): a relative path of plain names, neither the configuration
// nor a save, nor a file the program writes on its way.
bool IsCarriedSystemPath(const std::string& relative);
inline constexpr size_t kMaxCarriedBytes = 64u << 20;
inline constexpr size_t kMaxCarriedFiles = 1000;

// The value of --config-record and of a --save-file's bytes for a file that
// was not there when the session started.
inline constexpr const char* kAbsentFile = "absent";
// The line that holds the command line whatever it begins with.
inline constexpr const char* kCommandLineMark = "-- ";

struct SessionItem {
  int line = 0;        // 1-based line of the file
  std::string option;  // "--hold"
  std::string value;   // "Right@11-40"; empty for an option without one
  bool hasValue = false;
};

struct SessionScript {
  std::vector<SessionItem> options;  // in file order
  std::vector<std::string> words;    // the command line, one word a line
  std::string finalState;            // the "# final" line's JSON; empty when there is none
};

// Lines "--option value" (split at the first space), "-- COMMAND LINE",
// "# final {JSON}", other "#" comments, empty lines, and the command line's
// words.
SessionScript ParseSessionScript(const std::string& text);

// The line a recording holds for `commandLine`: as it is, unless it would
// read back as an option or a comment.
std::string CommandLineLine(const std::string& commandLine);

// The first member of two state lines that differs, as "name: recorded X,
// replayed Y" (an array's entry as name[i]); empty when they agree.
// `ignore` names members that are left out of the comparison.
std::string FirstStateDifference(const std::string& recorded, const std::string& replayed,
                                 const std::vector<std::string>& ignore);

// `stateJson` with every text that begins with the program's system folder
// beginning with kSystemFolderMark instead, and every one below the current folder
// written relative to it, so a session recorded in one place verifies in another.
inline constexpr const char* kSystemFolderMark = "<program>/system/";
std::string StateRelativeToFolders(const std::string& stateJson, const std::string& programFolder);

}  // namespace qv
