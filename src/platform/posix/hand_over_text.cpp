/*
 * Reduces a command line to the path text for the running copy.
 */
#include "platform/posix/hand_over_text.h"

namespace qv {

std::string HandOverText(const std::string& commandLine,
                         const std::function<std::string(const std::string&)>& absolutePath) {
  if (commandLine.empty() || commandLine == "/develop") return {};
  const bool quoted = commandLine[0] == '"' && commandLine.size() >= 2;
  // Quotes come off first, since a path behind one would not look absolute; they return below.
  const std::string path = quoted ? commandLine.substr(1, commandLine.size() - 2) : commandLine;
  const std::string absolute = absolutePath ? absolutePath(path) : path;
  return quoted ? '"' + absolute + '"' : absolute;
}

}  // namespace qv
