#include "audio/sound.h"

#include "data/file_names.h"

namespace qv {

void PlaySoundFile(Game& game, const std::string& path) {
  if (!game.g.soundOn) return;
  // Names from game files made on Windows may use '\\' and other letter case.
  game.platform.PlayEffect(ResolveGamePath(game.platform.files(), path));
}

void PlayMenuSound(Game& game, const std::string& name) {
  const GameGlobals& g = game.g;
  if (g.gameLoaded != 1) {
    PlaySoundFile(game, game.platform.BuiltinSoundPath());
    return;
  }
  // Kept: the emptiness test is on the cursor sound for both menu sounds.
  if (!g.cursorSound.empty()) PlaySoundFile(game, g.gameFolder + name);
}

void OpenBgm(Game& game, const std::string& fullPath) {
  Platform& p = game.platform;
  p.MusicOpen(fullPath);
  game.g.mciReply = p.MusicLengthMs();
  game.g.bgmLengthMs = game.g.mciReply;
}

void RestartBgm(Game& game) {
  game.platform.MusicSeekToStart();
  game.platform.MusicPlay();
}

void LoopBgm(Game& game) {
  game.g.mciReply = game.platform.MusicPositionMs();
  if (game.g.mciReply >= game.g.bgmLengthMs) RestartBgm(game);
}

void PauseBgm(Game& game) { game.platform.MusicPause(); }
void ResumeBgm(Game& game) { game.platform.MusicPlay(); }
void StopBgm(Game& game) { game.platform.MusicStop(); }
void CloseBgm(Game& game) { game.platform.MusicClose(); }

}  // namespace qv
