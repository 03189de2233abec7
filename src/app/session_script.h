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

struct SessionScript {
  std::vector<std::string> options;  // "--hold", "Right@11-40", ... in file order
  std::vector<std::string> words;    // the command line, one word a line
  std::string finalState;            // the "# final" line's JSON; empty when there is none
};

// Lines "--option value" (split at the first space), "# final {JSON}",
// other "#" comments, empty lines, and the command line's words.
SessionScript ParseSessionScript(const std::string& text);

// The first member of two state lines that differs, as "name: recorded X,
// replayed Y" (an array's entry as name[i]); empty when they agree.
// `ignore` names members that are left out of the comparison.
std::string FirstStateDifference(const std::string& recorded, const std::string& replayed,
                                 const std::vector<std::string>& ignore);

// `stateJson` with every text that begins with the current folder written
// relative to it, so a session recorded in one checkout verifies in another.
std::string StateRelativeToCurrentFolder(const std::string& stateJson);

}  // namespace qv
