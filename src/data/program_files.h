// Where the program keeps its own files: the system folder beside the
// program, with the configuration and the save files in it, and the one rule
// that makes a title a save file's name.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

inline constexpr const char* kSystemFolderName = "system";  // in the program folder
inline constexpr const char* kSaveExtension = ".sav";
inline constexpr const char* kConfigFileName = "config.dat";
inline constexpr const char* kRecentGamesFileName = "editor-recent.txt";  // the editor's recent games, one a line

std::string SystemFolderPath(Platform& platform);  // program folder + "/system/", with the trailing '/'
std::string ConfigFilePath(Platform& platform);    // program folder + "/system/config.dat"
std::string RecentGamesPath(Platform& platform);   // program folder + "/system/editor-recent.txt"
inline std::string SystemFolderPath(Game& game) { return SystemFolderPath(game.platform); }
inline std::string ConfigFilePath(Game& game) { return ConfigFilePath(game.platform); }

// False for a title that would name a file outside the system folder
// ('/', '\', a control character, "." or "..").
bool IsUsableSaveTitle(const std::string& title);
// The save file's name of a title: the title and ".sav" (".sav" alone for an empty title).
std::string SaveFileNameOf(const std::string& title);
// Whether a file name in the system folder is the save of a title the player can save under.
bool IsSaveFileName(const std::string& name);
std::string SaveFilePath(Game& game);  // system folder + the save file's name of gameTitle

// The configuration the program starts from into `bytes`: its own, or while it
// has none the one shipped beside an installed program. `path` names the file
// read or tried; the result is the read's failure number, 0 when it was read.
int ReadStartingConfig(Platform& platform, std::string& bytes, std::string& path);

// Tells the user why the program's own file at `path` could not be read with
// `failure` ("... is a named pipe, not a file; `outcome`"). A missing file
// tells nothing: the program has not written it yet. `limitOf` names the
// kind of file for a file longer than `maxBytes`.
void ReportUnreadFile(Game& game, const std::string& path, int failure, size_t maxBytes, const char* limitOf,
                      const char* outcome);

}  // namespace qv
