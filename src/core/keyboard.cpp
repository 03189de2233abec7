#include "core/keyboard.h"

namespace qv {

bool KeyDown(Game& game, int vk) { return game.platform.input.QueryKey(vk); }

void RefreshKeyLock(Game& game, long long vk) {
  Byte key = vk;  // a binding outside 0..255 fails here, every frame
  // Differs #12: frame 1 would read as the armed mark and confirm a row by itself; 0 is as free.
  if (!KeyDown(game, key)) game.g.keyReadyFrame[key] = game.g.frameCount == 1 ? Long(0) : game.g.frameCount;
}

void FlushKeys(Game& game) {
  const GameGlobals& g = game.g;
  for (int vk : {int(g.keyJump), int(g.keySpare), int(g.keyLeft), int(g.keyRight), int(g.keyDown), int(g.keyUp),
                 int(g.keyPause), int(g.keySave)})
    KeyDown(game, vk);
}

KeyBindings BindingsOf(const GameGlobals& g) {
  return {g.keyJump, g.keySpare, g.keyLeft, g.keyRight, g.keyDown, g.keyUp, g.keyPause, g.keySave};
}

void SetBindings(GameGlobals& g, const KeyBindings& keys) {
  g.keyJump = keys.jump;
  g.keySpare = keys.spare;
  g.keyLeft = keys.left;
  g.keyRight = keys.right;
  g.keyDown = keys.down;
  g.keyUp = keys.up;
  g.keyPause = keys.pause;
  g.keySave = keys.save;
}

bool LockedPress(Game& game, int vk, int holdOff) {
  GameGlobals& g = game.g;
  // The entry is read only when the key is down; unknown codes never are.
  if (!KeyDown(game, vk) || !(g.keyReadyFrame[vk] < g.frameCount)) return false;
  g.keyReadyFrame[vk] = g.frameCount + holdOff;
  return true;
}

bool ArmedRelease(Game& game, int vk) {
  GameGlobals& g = game.g;
  if (KeyDown(game, vk) && g.keyReadyFrame[vk] < g.frameCount) g.keyReadyFrame[vk] = 1;
  // Both conditions are evaluated, so the second query happens every frame.
  bool up = !KeyDown(game, vk);
  bool armed = vk >= 0 && vk < kKeyCodes && g.keyReadyFrame[vk] == 1;
  return armed && up;
}

}  // namespace qv
