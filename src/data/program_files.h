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

}  // namespace qv
