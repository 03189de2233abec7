#include "data/config_file.h"

#include <string>

#include "data/item_text.h"

namespace qv {

namespace {
constexpr int kLastKeyCode = 255;  // bindings are virtual-key codes, one byte
}  // namespace

void ReadConfigFile(Game& game, const std::string& bytes) {
  GameGlobals& g = game.g;
  ItemReader in(bytes);
  try {
    g.soundOn = in.ReadBoolean();
    g.bgmOn = in.ReadBoolean();
    int item = 3;
    for (Integer* binding : {&g.keyJump, &g.keySpare, &g.keyLeft, &g.keyRight, &g.keyDown, &g.keyUp,
                             &g.keyPause, &g.keySave}) {
      Integer code = in.ReadInteger();
      // A code that is no key would fail every menu frame; the binding keeps its default instead.
      if (code >= 0 && code <= kLastKeyCode) {
        *binding = code;
      } else {
        game.platform.ReportProblem("config.dat: item " + std::to_string(item) + " holds " + std::to_string(code) +
                                    ", which is no key code (0 to 255); the key keeps its default " +
                                    std::to_string(*binding));
      }
      ++item;
    }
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
