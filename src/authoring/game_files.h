// The files a loaded game reads as it plays: what must travel with it when it is
// copied somewhere else (a site that plays it), found as the player finds them.
#pragma once

#include <string>
#include <vector>

#include "core/game.h"
#include "data/game_file.h"

namespace qv {

struct NamedGameFile {
  std::string name;  // as the game file writes it (code page 932 or UTF-8, '\' allowed)
  std::string path;  // what the player's lookup makes of it
  bool found = false;
};

// The game file itself first, then the tileset, the effects, the menu sounds where the
// game uses them and the tune, each once, for a game that `layout` says was loaded.
std::vector<NamedGameFile> FilesOfGame(Game& game, const MapLayout& layout);

// `path` below `folder` (which ends in '/'), once "." and ".." are taken as they read:
// the part below it, or empty when it leads out of the folder.
std::string PathInsideFolder(const std::string& folder, const std::string& path);

}  // namespace qv
