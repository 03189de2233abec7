// The quick save of the loaded game and its integrity check.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

std::string SaveFilePath(Game& game);
bool SaveFileExists(Game& game);
void EnsureSystemFolder(Game& game);
void WriteSaveFile(Game& game);
bool RestoreFromSave(Game& game);
void DeleteSaveFile(Game& game);
std::string ScrambleText(Game& game, const std::string& utf8);  // result as code page 932 bytes

}  // namespace qv
