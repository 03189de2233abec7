#include "data/config_file.h"

#include "data/item_text.h"

namespace qv {

void ReadConfigFile(Game& game, const std::string& bytes) {
  GameGlobals& g = game.g;
  ItemReader in(bytes);
  try {
    g.soundOn = in.ReadBoolean();
    g.bgmOn = in.ReadBoolean();
    for (Integer* binding : {&g.keyJump, &g.keySpare, &g.keyLeft, &g.keyRight, &g.keyDown, &g.keyUp,
                             &g.keyPause, &g.keySave})
      *binding = in.ReadInteger();
    g.autoStartGame = in.ReadText();
  } catch (const RuntimeFailure&) {
    // A short or damaged file keeps what was read before the bad item; nothing is reported.
  }
}

void WriteConfigFile(Game& game) {
  const GameGlobals& g = game.g;
  ItemWriter out;
  out.Bool(g.soundOn);
  out.Bool(g.bgmOn);
  for (Integer binding : {g.keyJump, g.keySpare, g.keyLeft, g.keyRight, g.keyDown, g.keyUp, g.keyPause, g.keySave})
    out.Number(binding);
  out.Text(g.autoStartGame);
  std::string path = ConfigFilePath(game);
  if (int failure = game.platform.files().WriteFileAtomically(path, out.Finish())) Fail(failure);
  game.platform.NoteFile("write", path);
}

}  // namespace qv
