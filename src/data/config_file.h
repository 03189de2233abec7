// The configuration file system/config.dat.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

std::string SystemFolderPath(Game& game);  // program folder + "/system/", with the trailing '/'
std::string ConfigFilePath(Game& game);    // program folder + "/system/config.dat"
// Reads the eleven items from the file's bytes into their fields; a failure
// at an item stops the reading there, leaving that field and the later ones
// as they were.
void ReadConfigFile(Game& game, const std::string& bytes);
// Writes the eleven fields as one record, atomically; raises a failure when
// it cannot (the system folder must exist: EnsureSystemFolder).
void WriteConfigFile(Game& game);

}  // namespace qv
