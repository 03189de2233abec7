#include "data/program_files.h"

#include "data/config_file.h"

namespace qv {

std::string SystemFolderPath(Platform& platform) {
  return platform.host.ProgramFolder() + "/" + kSystemFolderName + "/";
}

std::string ConfigFilePath(Platform& platform) { return SystemFolderPath(platform) + kConfigFileName; }

std::string RecentGamesPath(Platform& platform) { return SystemFolderPath(platform) + kRecentGamesFileName; }

bool IsUsableSaveTitle(const std::string& title) {
  // Differs #5: the title becomes a file name: nothing in it may lead out of the system folder.
  if (title == "." || title == "..") return false;
  for (size_t i = 0; i < title.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(title[i]);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    // U+0080..U+009F, the C1 controls, in UTF-8.
    if (c == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) <= 0x9F) return false;
  }
  return true;
}

// Kept: named by the title alone, so two games with one title share a save file.
std::string SaveFileNameOf(const std::string& title) { return title + kSaveExtension; }

bool IsSaveFileName(const std::string& name) {
  const std::string ending = kSaveExtension;
  if (!name.ends_with(ending)) return false;
  return IsUsableSaveTitle(name.substr(0, name.size() - ending.size()));
}

std::string SaveFilePath(Game& game) { return SystemFolderPath(game) + SaveFileNameOf(game.g.gameTitle); }

int ReadStartingConfig(Platform& platform, std::string& bytes, std::string& path) {
  path = ConfigFilePath(platform);
  int failure = platform.files.ReadFile(path, kMaxConfigFileBytes, bytes);
  // Differs #25: a program kept per user starts from the configuration beside it until it has its own.
  const std::string beside = platform.host.ConfigBesideProgram();
  if ((failure == kErrFileNotFound || failure == kErrPathNotFound) && !beside.empty()) {
    path = beside;
    failure = platform.files.ReadFile(path, kMaxConfigFileBytes, bytes);
  }
  return failure;
}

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
