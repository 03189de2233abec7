#include "data/file_names.h"

#include <algorithm>
#include <vector>

namespace qv {

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

namespace {

// The entry of `folder` whose name matches `name` ignoring letter case; the
// first in name order when several do, so the choice does not depend on the
// order of the folder listing. Empty when none.
std::string FindIgnoringCase(Files& files, const std::string& folder, const std::string& name) {
  std::vector<std::string> entries;
  if (!files.ListFolder(folder.empty() ? "." : folder, entries)) return {};
  std::string wanted = LowerAscii(name);
  std::vector<std::string> matches;
  for (const std::string& candidate : entries) {
    if (LowerAscii(candidate) == wanted) matches.push_back(candidate);
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string ResolveGamePath(Files& files, const std::string& path) {
  if (path.empty() || files.Exists(path)) return path;
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (files.Exists(slashed)) return slashed;

  // Walk the components, keeping the exact name where it exists.
  std::string resolved;
  size_t start = 0;
  if (slashed[0] == '/') {
    resolved = "/";
    start = 1;
  }
  bool lost = false;
  while (start <= slashed.size()) {
    size_t slash = slashed.find('/', start);
    if (slash == std::string::npos) slash = slashed.size();
    std::string part = slashed.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    std::string next = resolved + part;
    if (!lost && part != "." && part != ".." && !files.Exists(next)) {
      std::string found = FindIgnoringCase(files, resolved, part);
      if (found.empty()) lost = true;
      else next = resolved + found;
    }
    resolved = next;
    if (slash < slashed.size()) resolved += '/';
  }
  return lost ? slashed : resolved;
}

std::string FileNameOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace qv
