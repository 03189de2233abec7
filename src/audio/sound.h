// Sound effects and the background tune.
#pragma once

#include <string>

#include "core/game.h"

namespace qv {

void PlaySoundFile(Game& game, const std::string& path);  // under the soundOn switch
void PlayMenuSound(Game& game, const std::string& name);  // cursor and confirm sounds

void OpenBgm(Game& game, const std::string& fullPath);
void RestartBgm(Game& game);
void LoopBgm(Game& game);
void PauseBgm(Game& game);
void ResumeBgm(Game& game);
void StopBgm(Game& game);
void CloseBgm(Game& game);

}  // namespace qv
