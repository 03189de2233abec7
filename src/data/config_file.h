// The configuration file system/config.dat.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

std::string ConfigFilePath(Game& game);
std::string SystemFolderPath(Game& game);
// Reads the eleven items from the file's bytes; a failure stops at that item.
void ReadConfigFile(Game& game, const std::string& bytes);
void WriteConfigFile(Game& game);  // atomically; raises a failure when it cannot

}  // namespace qv
