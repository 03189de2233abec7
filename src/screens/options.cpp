#include "screens/options.h"

#include "audio/sound.h"
#include "core/keyboard.h"
#include "gfx/drawing.h"
#include "screens/menu.h"
#include "screens/menu_drawing.h"

namespace qv {

namespace {

constexpr int kRowSound = 0, kRowBgm = 1, kRowOk = 2;
constexpr int kRowCount = 3;
constexpr int kCursorOnOptionRow = 3;  // the title menu's Option row
constexpr int kLabelX = 60, kValueX = 150, kItemSize = 14;
constexpr int kDotX = 40, kDotRadius = 5;

// Acts on the press. The confirm sound comes after the switch, so turning
// effects off is silent and turning them on is heard.
void Confirm(Game& game) {
  GameGlobals& g = game.g;
  if (!LockedPress(game, g.keyJump, kHoldConfirm)) return;
  switch (g.menuCursor) {
    case kRowSound: g.soundOn = !static_cast<bool>(g.soundOn); break;
    case kRowBgm: g.bgmOn = !static_cast<bool>(g.bgmOn); break;
    case kRowOk:
      g.mode = ModeTitle;
      g.menuCursor = kCursorOnOptionRow;
      break;
    default: break;
  }
  PlayMenuSound(game, g.decideSound);
}

void DrawSwitchValue(Game& game, int y, Boolean on) {
  GameGlobals& g = game.g;
  if (on)
    DrawOutlinedText(game, kValueX, y, kItemSize, g.palette[kColourOutline], g.palette[kColourOn], "ON");
  else
    DrawOutlinedText(game, kValueX, y, kItemSize, g.palette[kColourOutline], g.palette[kColourOff], "OFF");
}

// The dot uses whatever fill colour the title screen left set.
void DrawTextMenu(Game& game) {
  GameGlobals& g = game.g;
  FillCircle(game.picture1, kDotX, g.menuCursor * 20 + 170, kDotRadius, g.palette[kColourBackground]);
  DrawOutlinedText(game, 80, 110, 18, g.palette[kColourOutline], g.palette[kColourText], "Option");
  DrawOutlinedText(game, kLabelX, 160, kItemSize, g.palette[kColourOutline], g.palette[kColourText], "SOUND");
  DrawOutlinedText(game, kLabelX, 180, kItemSize, g.palette[kColourOutline], g.palette[kColourText], "BGM");
  DrawSwitchValue(game, 160, g.soundOn);
  DrawSwitchValue(game, 180, g.bgmOn);
  DrawOutlinedText(game, kLabelX, 200, kItemSize, g.palette[kColourOutline], g.palette[kColourText], "OK");
}

// Skin slots: 0 and 9 always, then the highlighted row, then the
// switched-off looks of the rows the cursor is not on.
void DrawSkin(Game& game) {
  GameGlobals& g = game.g;
  bool soundOff = !static_cast<bool>(g.soundOn);
  bool bgmOff = !static_cast<bool>(g.bgmOn);
  DrawSkinRect(game, 0);
  DrawSkinRect(game, 9);
  switch (g.menuCursor) {
    case kRowSound: DrawSkinRect(game, soundOff ? 11 : 12); break;
    case kRowBgm: DrawSkinRect(game, bgmOff ? 14 : 15); break;
    case kRowOk: DrawSkinRect(game, 16); break;
    default: break;
  }
  if (soundOff && g.menuCursor != kRowSound) DrawSkinRect(game, 10);
  if (bgmOff && g.menuCursor != kRowBgm) DrawSkinRect(game, 13);
}

// The heading is one of the texts, so both text and backdrop styles show it.
constexpr MenuLooks kOptionsLooks = {
    .backdropX = kOptionsPictureX, .textStyleOnly = nullptr, .items = DrawTextMenu, .skin = DrawSkin};

}  // namespace

void OptionsFrame(Game& game) {
  GameGlobals& g = game.g;
  MoveMenuCursor(game, kRowCount, NoRowSkipped);
  Confirm(game);
  RefreshKeyLock(game, g.keyJump);
  RefreshKeyLock(game, g.keyUp);
  RefreshKeyLock(game, g.keyDown);
  RefreshKeyLock(game, g.keySave);
  DrawMenuBackground(game, -1);
  DrawMenuStyle(game, kOptionsLooks);
}

}  // namespace qv
