/*
 * Walks folders through Files to list the games below one, and tests a path's growing prefixes for
 * the archive it leads through; neither keeps state between calls.
 */
#include "data/game_folders.h"

#include <algorithm>
#include <utility>

#include "core/file_names.h"

namespace qv {

namespace {

constexpr std::string_view kGameFileExtension = ".qvg";

// Entries that archivers and file managers add beside a game, never a game of their own.
bool IsMetadata(const std::string& name) { return name == "__MACOSX" || name.starts_with("._"); }

}  // namespace

std::vector<std::string> GameFilesIn(Files& files, const std::string& folder) {
  // Each found as its path's parts, so path order sorts folder by folder.
  std::vector<std::vector<std::string>> found;
  // The empty trail stands for `folder` itself, so the walk starts there.
  std::vector<std::vector<std::string>> todo{{}};
  while (!todo.empty()) {
    std::vector<std::string> trail = std::move(todo.back());
    todo.pop_back();
    std::string at = folder;
    for (const std::string& part : trail) at += "/" + part;
    std::vector<std::string> names;
    // A folder that can't be listed is skipped and the walk goes on.
    if (!files.ListFolder(at, names)) continue;
    for (const std::string& name : names) {
      if (IsMetadata(name)) continue;
      std::vector<std::string> path = trail;
      path.push_back(name);
      // Tested before the extension, so a folder named "a.qvg" is walked, not listed.
      if (files.IsFolder(at + "/" + name)) todo.push_back(std::move(path));
      else if (LowerAscii(name).ends_with(kGameFileExtension)) found.push_back(std::move(path));
    }
  }
  // As joined strings "a b.qvg" would precede "a/z.qvg", a blank sorting below '/'; by parts "a"
  // comes first.
  std::sort(found.begin(), found.end());
  std::vector<std::string> games;
  for (const std::vector<std::string>& parts : found) {
    std::string path;
    for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
    games.push_back(std::move(path));
  }
  return games;
}

std::string ArchiveHolding(Files& files, const std::string& path) {
  size_t end = 0;
  do {
    // Searching from end + 1 passes over a leading '/'. Prefixes grow, so the outermost archive
    // wins; at npos the prefix is the whole path.
    end = path.find('/', end + 1);
    const std::string prefix = path.substr(0, end);
    if (IsArchiveName(FileNameOf(prefix)) && files.IsFolder(prefix)) return prefix;
  } while (end != std::string::npos);
  return {};
}

}  // namespace qv
