#include "data/program_files.h"

namespace qv {

std::string SystemFolderPath(Game& game) { return game.platform.ProgramFolder() + "/system/"; }

std::string ConfigFilePath(Game& game) { return SystemFolderPath(game) + "config.dat"; }

// Kept: named by the title alone, so two games with one title share a save file.
std::string SaveFilePath(Game& game) { return SystemFolderPath(game) + game.g.gameTitle + kSaveExtension; }

}  // namespace qv
