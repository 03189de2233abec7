/*
 * Lists the files a loaded game names, each name paired with its resolved path, and cuts a path
 * down to its part below a folder. FilesOfGame asks the disk through the game's Files;
 * PathInsideFolder works on text alone. Neither calls the other.
 */
#include "authoring/game_files.h"

#include "core/file_names.h"
#include "core/rules.h"

namespace qv {

std::vector<NamedGameFile> FilesOfGame(Game& game, const MapLayout& layout) {
  Files& files = game.platform.files;
  const GameGlobals& g = game.g;
  std::vector<NamedGameFile> named;
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    NamedGameFile f{name, ResolveGamePath(files, g.gameFolder + name)};
    f.found = files.Exists(f.path);
    // Compares resolved paths, so two spellings that reach one file give one entry, under the
    // first name.
    for (const NamedGameFile& other : named)
      if (other.path == f.path) return;
    named.push_back(std::move(f));
  };
  // layout.gameFile serves as the path itself, so it skips add, which would put g.gameFolder in
  // front.
  named.push_back({FileNameOf(layout.gameFile), layout.gameFile, true});
  add(layout.tilesetFile);
  for (const std::string* sound : {&g.jumpSound, &g.stompSound, &g.clearSound, &g.missSound}) add(*sound);
  // The menu sounds play only in a game whose extension asks for them.
  if (layout.hasExtension && layout.customFlagValue == 1) {
    add(g.cursorSound);
    add(g.decideSound);
  }
  if (LowerAscii(layout.tuneFile) != kNoTuneName) add(layout.tuneFile);
  return named;
}

std::string PathInsideFolder(const std::string& givenFolder, const std::string& givenPath) {
  // Where Windows finds a name as it is written, its '\' separates all the same: "..\x" climbs there too.
  const std::string folder = SlashedPath(givenFolder), path = SlashedPath(givenPath);
  if (path.compare(0, folder.size(), folder) != 0) return {};
  std::vector<std::string> parts;
  size_t at = folder.size();
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Below "g/", "g/a/../b" gives "b", but "g/a/../../b" climbs out and gives nothing, even if
      // later parts led back in.
      if (parts.empty()) return {};
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string inside;
  for (const std::string& part : parts) inside += (inside.empty() ? "" : "/") + part;
  return inside;
}

}  // namespace qv
