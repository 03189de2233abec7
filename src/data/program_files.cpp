#include "data/program_files.h"

namespace qv {

std::string SystemFolderPath(Game& game) { return game.platform.host.ProgramFolder() + "/system/"; }

std::string ConfigFilePath(Game& game) { return SystemFolderPath(game) + "config.dat"; }

// Kept: named by the title alone, so two games with one title share a save file.
std::string SaveFilePath(Game& game) { return SystemFolderPath(game) + game.g.gameTitle + kSaveExtension; }

void ReportUnreadFile(Game& game, const std::string& path, int failure, size_t maxBytes, const char* limitOf,
                      const char* outcome) {
  if (failure == 0 || failure == kErrFileNotFound || failure == kErrPathNotFound) return;
  std::string why = ReadFailureDetail(game.platform.files, path, failure);
  if (failure == kErrOutOfMemory)
    why = "is over " + std::to_string(maxBytes >> 10) + " KB, the limit for " + std::string(limitOf);
  if (why.empty()) why = "cannot be read (" + NumberText(failure) + " " + FailureDescription(failure) + ")";
  game.platform.host.ReportProblem(path + " " + why + "; " + outcome);
}

}  // namespace qv
