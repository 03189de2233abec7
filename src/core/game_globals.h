// The one record of all state that outlives a routine call. Every routine
// reads and writes these fields in place.
#pragma once

#include <string>
#include <type_traits>

#include "core/rules.h"
#include "core/values.h"

namespace qv {

enum Mode : int16_t {
  ModeTitle = 1,
  ModeOptions = 2,
  ModePlay = 3,
  ModeClearHit = 4,
  ModeTimeUpHit = 5,
  ModeMissHit = 6,
  ModeClearShown = 7,
  ModeTimeUpShown = 8,
  ModeMissShown = 9,
  ModePause = 10,
  ModeQuit = 11,
};

// 0x00BBGGRR
using Colour = uint32_t;
constexpr Colour RGB(int r, int g, int b) {
  return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

struct SkinRect {
  Integer srcX, srcY, dstX, dstY, width, height;
};

constexpr int kBouncerCount = kMaxBouncers;
constexpr int kWalkerCount = kMaxWalkers;
constexpr int kKeyCodes = 257;
constexpr int kSkinSlots = 17;
constexpr int kSaveSlots = 10;
constexpr int kPaletteSize = 7;

struct GameGlobals {
  // Loop and screens.
  Integer mode = 0;
  Long frameCount = 0;
  FixedArray<Long, kKeyCodes> keyReadyFrame;  // key-lock table, by virtual-key code
  Integer menuCursor = 0;                     // highlighted row of whichever menu shows
  Long resultStartFrame = 0;                  // the result timeline counts from here
  Integer bandHalfHeight = 0;
  Integer fadeStep = 0;
  Long saveShownUntil = 0;                    // "Save..." shows while frameCount is below it

  // Settings and key bindings (the configuration file).
  Boolean soundOn;
  Boolean bgmOn;
  Integer keyJump = 0;
  Integer keySpare = 0;  // kept and flushed; triggers nothing
  Integer keyLeft = 0;
  Integer keyRight = 0;
  Integer keyDown = 0;
  Integer keyUp = 0;
  Integer keyPause = 0;
  Integer keySave = 0;
  std::string autoStartGame;  // game file in the system folder loaded at start

  // Loaded game.
  Integer gameLoaded = 0;  // also the strip tile of the menu background
  std::string gameFolder;  // with its trailing separator
  std::string gameTitle;
  Integer timeLimit = 0;
  Integer walkPeriod = 0;
  std::string jumpSound, stompSound, clearSound, missSound;
  std::string cursorSound, decideSound;
  Integer menuStyle = 0;
  FixedArray<Colour, kPaletteSize> palette;
  Integer maxRunSpeed = 0;
  Integer maxFallSpeed = 0;
  Integer jumpSpeed = 0;
  Integer stompBounce = 0;
  FixedArray<SkinRect, kSkinSlots> skinRects;

  // Map.
  TileMapArray tileMap;
  Variant mapLastRow;  // the row count less one, as the game file's Variant
  Integer mapLastCol = 0;
  Integer startX = 0, startY = 0;

  // Player.
  Integer playerX = 0, playerY = 0;
  Integer playerVX = 0, playerVY = 0;
  Boolean airborne;
  Integer walking = 0;  // flag, -1 while running on the ground
  Byte facing = 0;      // a Facing: 0 left, 3 right
  Byte pose = 0;        // a Pose: 0 ground, 2 air
  Byte playerFrame = 0;
  Integer timeLeft = 0;

  // Enemies.
  Integer bouncerLast = 0;
  FixedArray<Integer, kBouncerCount> bouncerAlive;
  FixedArray<Integer, kBouncerCount> bouncerX, bouncerY;
  FixedArray<Integer, kBouncerCount> bouncerStartX, bouncerStartY;
  FixedArray<Integer, kBouncerCount> bouncerDX, bouncerDY;
  Integer walkerLast = 0;
  FixedArray<Integer, kWalkerCount> walkerState;  // a WalkerState: 0 gone, 1 active, 2 stomped
  FixedArray<Integer, kWalkerCount> walkerX, walkerY;
  FixedArray<Single, kWalkerCount> walkerStartX, walkerStartY;
  FixedArray<Single, kWalkerCount> walkerSpeed;
  FixedArray<Byte, kWalkerCount> walkerFrame;

  // Music.
  Integer bgmLoaded = 0;  // flag: the game's tune is open on the music device
  Long bgmLengthMs = 0;
  Long mciReply = 0;      // the music device's last reply number (0 where it has none)

  // Save.
  FixedArray<Variant, kSaveSlots> saveRecord;
};

// Calls visit(name, field) for every field of the record, in the order they
// are declared; G is GameGlobals or const GameGlobals. The replay tool's
// state line is made from it, so a field added above belongs here as well.
template <class G, class V>
  requires std::is_same_v<std::remove_const_t<G>, GameGlobals>
void VisitFields(G& g, V&& visit) {
  visit("mode", g.mode);
  visit("frameCount", g.frameCount);
  visit("keyReadyFrame", g.keyReadyFrame);
  visit("menuCursor", g.menuCursor);
  visit("resultStartFrame", g.resultStartFrame);
  visit("bandHalfHeight", g.bandHalfHeight);
  visit("fadeStep", g.fadeStep);
  visit("saveShownUntil", g.saveShownUntil);
  visit("soundOn", g.soundOn);
  visit("bgmOn", g.bgmOn);
  visit("keyJump", g.keyJump);
  visit("keySpare", g.keySpare);
  visit("keyLeft", g.keyLeft);
  visit("keyRight", g.keyRight);
  visit("keyDown", g.keyDown);
  visit("keyUp", g.keyUp);
  visit("keyPause", g.keyPause);
  visit("keySave", g.keySave);
  visit("autoStartGame", g.autoStartGame);
  visit("gameLoaded", g.gameLoaded);
  visit("gameFolder", g.gameFolder);
  visit("gameTitle", g.gameTitle);
  visit("timeLimit", g.timeLimit);
  visit("walkPeriod", g.walkPeriod);
  visit("jumpSound", g.jumpSound);
  visit("stompSound", g.stompSound);
  visit("clearSound", g.clearSound);
  visit("missSound", g.missSound);
  visit("cursorSound", g.cursorSound);
  visit("decideSound", g.decideSound);
  visit("menuStyle", g.menuStyle);
  visit("palette", g.palette);
  visit("maxRunSpeed", g.maxRunSpeed);
  visit("maxFallSpeed", g.maxFallSpeed);
  visit("jumpSpeed", g.jumpSpeed);
  visit("stompBounce", g.stompBounce);
  visit("skinRects", g.skinRects);
  visit("tileMap", g.tileMap);
  visit("mapLastRow", g.mapLastRow);
  visit("mapLastCol", g.mapLastCol);
  visit("startX", g.startX);
  visit("startY", g.startY);
  visit("playerX", g.playerX);
  visit("playerY", g.playerY);
  visit("playerVX", g.playerVX);
  visit("playerVY", g.playerVY);
  visit("airborne", g.airborne);
  visit("walking", g.walking);
  visit("facing", g.facing);
  visit("pose", g.pose);
  visit("playerFrame", g.playerFrame);
  visit("timeLeft", g.timeLeft);
  visit("bouncerLast", g.bouncerLast);
  visit("bouncerAlive", g.bouncerAlive);
  visit("bouncerX", g.bouncerX);
  visit("bouncerY", g.bouncerY);
  visit("bouncerStartX", g.bouncerStartX);
  visit("bouncerStartY", g.bouncerStartY);
  visit("bouncerDX", g.bouncerDX);
  visit("bouncerDY", g.bouncerDY);
  visit("walkerLast", g.walkerLast);
  visit("walkerState", g.walkerState);
  visit("walkerX", g.walkerX);
  visit("walkerY", g.walkerY);
  visit("walkerStartX", g.walkerStartX);
  visit("walkerStartY", g.walkerStartY);
  visit("walkerSpeed", g.walkerSpeed);
  visit("walkerFrame", g.walkerFrame);
  visit("bgmLoaded", g.bgmLoaded);
  visit("bgmLengthMs", g.bgmLengthMs);
  visit("mciReply", g.mciReply);
  visit("saveRecord", g.saveRecord);
}

// The start colours of the palette, also the colours of a game without extension.
void SetDefaultPalette(GameGlobals& g);

}  // namespace qv
