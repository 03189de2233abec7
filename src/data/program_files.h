// Where the program keeps its own files: the system folder beside the
// program, with the configuration and the save files in it.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

inline constexpr const char* kSaveExtension = ".sav";

std::string SystemFolderPath(Game& game);  // program folder + "/system/", with the trailing '/'
std::string ConfigFilePath(Game& game);    // program folder + "/system/config.dat"
std::string SaveFilePath(Game& game);      // system folder + gameTitle + ".sav"

// Tells the user why the program's own file at `path` could not be read with
// `failure` ("... is a named pipe, not a file; `outcome`"). A missing file
// tells nothing: the program has not written it yet. `limitOf` names the
// kind of file for a file longer than `maxBytes`.
void ReportUnreadFile(Game& game, const std::string& path, int failure, size_t maxBytes, const char* limitOf,
                      const char* outcome);

}  // namespace qv
