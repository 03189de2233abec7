#include "audio/sound.h"

#include "core/file_names.h"

namespace qv {

void PlaySoundFile(Game& game, const std::string& path) {
  if (!game.g.soundOn) return;
  // Names from game files made on Windows may use '\\' and other letter case.
  game.platform.sound.PlayEffect(ResolveGamePath(game.platform.files, path));
}

void PlayMenuSound(Game& game, const std::string& name) {
  const GameGlobals& g = game.g;
  if (g.gameLoaded != 1) {
    PlaySoundFile(game, game.platform.host.BuiltinSoundPath());
    return;
  }
  // Kept: the emptiness test is on the cursor sound for both menu sounds.
  if (!g.cursorSound.empty()) PlaySoundFile(game, g.gameFolder + name);
}

void OpenBgm(Game& game, const std::string& fullPath) {
  Platform& p = game.platform;
  p.sound.MusicOpen(fullPath);
  game.g.mciReply = p.sound.MusicLengthMs();
  game.g.bgmLengthMs = game.g.mciReply;
}

void RestartBgm(Game& game) {
  game.platform.sound.MusicSeekToStart();
  game.platform.sound.MusicPlay();
}

void LoopBgm(Game& game) {
  game.g.mciReply = game.platform.sound.MusicPositionMs();
  if (game.g.mciReply >= game.g.bgmLengthMs) RestartBgm(game);
}

void PauseBgm(Game& game) { game.platform.sound.MusicPause(); }
void ResumeBgm(Game& game) { game.platform.sound.MusicPlay(); }
void StopBgm(Game& game) { game.platform.sound.MusicStop(); }
void CloseBgm(Game& game) { game.platform.sound.MusicClose(); }

}  // namespace qv
