#include "data/config_file.h"

#include <string>
#include <utility>

#include "data/item_text.h"

namespace qv {

namespace {
constexpr int kLastKeyCode = 255;  // bindings are virtual-key codes, one byte
}  // namespace

void ReadConfigFile(Game& game, const std::string& bytes) {
  GameGlobals& g = game.g;
  // Unconverted, so that the start-game name keeps its bytes; flags and numbers read the same.
  ItemReader in(bytes, ItemReader::Undecoded{});
  try {
    g.soundOn = in.ReadBoolean();
    g.bgmOn = in.ReadBoolean();
    int item = 3;
    for (Integer* binding : {&g.keyJump, &g.keySpare, &g.keyLeft, &g.keyRight, &g.keyDown, &g.keyUp,
                             &g.keyPause, &g.keySave}) {
      Integer code = in.ReadInteger();
      // Differs #14: a code that is no key would fail every menu frame; the binding keeps its default instead.
      if (code >= 0 && code <= kLastKeyCode) {
        *binding = code;
      } else {
        game.platform.host.ReportProblem("config.dat: item " + std::to_string(item) + " holds " + std::to_string(code) +
                                    ", which is no key code (0 to 255); the key keeps its default " +
                                    std::to_string(*binding));
      }
      ++item;
    }
    ItemAsRead name;
    name.bytes = in.ReadText();
    name.text = in.Decode(name.bytes, &name.exact);
    g.autoStartGame = name.text;
    game.startGameAsRead = std::move(name);
  } catch (const RuntimeFailure&) {
    // A short or damaged file keeps what was read before the bad item; nothing is reported.
  }
}

int ReadConfiguration(Game& game, const char* outcome) {
  std::string bytes, path;
  int failure = ReadStartingConfig(game.platform, bytes, path);
  ReportUnreadFile(game, path, failure, kMaxConfigFileBytes, "a configuration file", outcome);
  if (failure == 0) ReadConfigFile(game, bytes);
  return failure;
}

std::string StartGameFileName(const Game& game) {
  const ItemAsRead& read = game.startGameAsRead;
  // Bytes that read as no text can only be the file's own name on disk.
  if (!read.exact && game.g.autoStartGame == read.text) return read.bytes;
  return game.g.autoStartGame;
}

void WriteConfigFile(Game& game) {
  const GameGlobals& g = game.g;
  ItemWriter out;
  out.Bool(g.soundOn);
  out.Bool(g.bgmOn);
  for (Integer binding : {g.keyJump, g.keySpare, g.keyLeft, g.keyRight, g.keyDown, g.keyUp, g.keyPause, g.keySave})
    out.Number(binding);
  // Differs #7: a name written as read opens the same game at the next start, whatever its bytes.
  const ItemAsRead& read = game.startGameAsRead;
  if (g.autoStartGame == read.text) out.TextBytes(read.bytes, read.text);
  else out.Text(g.autoStartGame);
  std::string path = ConfigFilePath(game);
  if (int failure = game.platform.files.WriteFileAtomically(path, out.Finish())) Fail(failure);
  game.platform.host.NoteFile("write", path);
}

}  // namespace qv
