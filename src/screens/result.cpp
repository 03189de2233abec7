#include "screens/result.h"

#include "audio/sound.h"
#include "core/keyboard.h"
#include "data/save_file.h"
#include "gfx/drawing.h"
#include "play/enemies.h"
#include "play/player.h"
#include "play/stage_start.h"
#include "screens/menu.h"

namespace qv {

namespace {

// The timeline, in frames after resultStartFrame.
constexpr long long kBandOpens = 30;
constexpr long long kMenuShows = 45;
constexpr long long kBandFull = 50;  // also the first frame after which the menu takes keys
constexpr long long kFadeEnds = 60;
constexpr long long kTimeOut = 500;
constexpr int kClearDelay = 30;  // a clear holds the frozen stage this much longer

constexpr int kRowRestart = 0, kRowLoad = 1, kRowReturn = 2;
constexpr int kRowCount = 3;
constexpr int kBandCentre = 180;
constexpr int kBandGrowth = 2;

long long Elapsed(const GameGlobals& g) { return static_cast<long long>(g.frameCount) - g.resultStartFrame; }

void SetUpClear(Game& game) {
  GameGlobals& g = game.g;
  g.mode = ModeClearShown;
  g.resultStartFrame = static_cast<long long>(g.frameCount) + kClearDelay;
  g.menuCursor = kRowRestart;
  PlaySoundFile(game, g.gameFolder + g.clearSound);
  StopBgm(game);
  g.bandHalfHeight = 0;
  g.fadeStep = 0;
  DeleteSaveFile(game);
}

// The defeated player hops: n is -4 x r rounded, 0..-4, so the hop starts
// between `baseSpeed` and `baseSpeed` - 4.
void SetUpDefeat(Game& game, Mode shown, int baseSpeed) {
  GameGlobals& g = game.g;
  g.mode = shown;
  g.resultStartFrame = g.frameCount;
  g.playerFrame = kPlayerFrameDefeated;
  double r = game.random.Next();
  Integer n = -4.0 * r;
  g.playerVY = n + baseSpeed;
  PlaySoundFile(game, g.gameFolder + g.missSound);
  StopBgm(game);
  g.bandHalfHeight = 0;
  g.fadeStep = 0;
}

void SetUp(Game& game) {
  switch (game.g.mode) {
    case ModeClearHit: SetUpClear(game); break;
    case ModeTimeUpHit: SetUpDefeat(game, ModeTimeUpShown, -4); break;
    case ModeMissHit: SetUpDefeat(game, ModeMissShown, -6); break;
    default: break;
  }
}

// The stage goes on around the defeated player; its sprite stays the defeated frame.
void MoveStage(Game& game) {
  MovePlayerX(game);
  MovePlayerY(game, true);
  MoveBouncers(game, false);
  MoveWalkers(game, false);
}

void TimeOut(Game& game) {
  if (Elapsed(game.g) > kTimeOut) game.g.mode = ModeTitle;
}

// The cursor never rests on Load without a save file; the file is looked
// up at every accepted move, whatever the row.
bool LoadSkipped(Game& game, int row) {
  bool saved = SaveFileExists(game);
  return row == kRowLoad && !saved;
}

// A StartStage that fails has shown its message; the sequence goes on.
void ConfirmRow(Game& game) {
  GameGlobals& g = game.g;
  switch (g.menuCursor) {
    case kRowRestart:
      if (StartStage(game, false)) EnterPlay(game);
      break;
    case kRowLoad:
      if (StartStage(game, true)) EnterPlay(game);
      break;
    case kRowReturn:
      g.mode = ModeTitle;
      g.keyReadyFrame[g.keyJump] = 0;
      g.menuCursor = kRowRestart;
      PlayMenuSound(game, g.decideSound);
      break;
    default:
      break;
  }
}

void BandAndMenuInput(Game& game) {
  GameGlobals& g = game.g;
  if (Elapsed(g) < kBandFull) g.bandHalfHeight = g.bandHalfHeight + kBandGrowth;
  // With b the half height, edge lines on rows 179-b and 179+b; at full height 141 and 217.
  DrawBand(game, kBandCentre - g.bandHalfHeight, kBandCentre - 1 + g.bandHalfHeight);
  if (Elapsed(g) > kBandFull) {
    MoveMenuCursor(game, kRowCount, LoadSkipped);
    if (ArmedRelease(game, g.keyJump)) ConfirmRow(game);
  }
  // Refreshed from the band's first frame on, before the menu takes keys.
  RefreshKeyLock(game, g.keyJump);
  RefreshKeyLock(game, g.keyUp);
  RefreshKeyLock(game, g.keyDown);
  RefreshKeyLock(game, g.keySave);
}

// Every menu colour fades in from the band's fill, in fifteenths.
void DrawMenu(Game& game) {
  GameGlobals& g = game.g;
  if (Elapsed(g) <= kFadeEnds) g.fadeStep = g.fadeStep + 1;
  auto k = [&](Colour p) { return BlendColor(p, g.palette[kColourBand], g.fadeStep); };
  game.picture1.fillColour = k(g.palette[kColourBackground]);
  FillCircle(game.picture1, 60, 160 + 20 * g.menuCursor, 5, k(g.palette[kColourBackground]));
  DrawOutlinedText(game, 80, 150, 14, k(g.palette[kColourOutline]), k(g.palette[kColourText]), "ReStart");
  Colour loadFill = SaveFileExists(game) ? g.palette[kColourText] : g.palette[kColourUnavailable];
  DrawOutlinedText(game, 80, 170, 14, k(g.palette[kColourOutline]), k(loadFill), "Load");
  DrawOutlinedText(game, 80, 190, 14, k(g.palette[kColourOutline]), k(g.palette[kColourText]), "Return Main");
}

void DrawCaption(Game& game) {
  GameGlobals& g = game.g;
  switch (g.mode) {
    case ModeClearShown: DrawOutlinedText(game, 50, 50, 40, g.palette[kColourOutline], g.palette[kColourText], "Clear"); break;
    case ModeTimeUpShown: DrawOutlinedText(game, 5, 70, 34, g.palette[kColourOutline], g.palette[kColourText], "Time Over"); break;
    case ModeMissShown: DrawOutlinedText(game, 50, 50, 40, g.palette[kColourOutline], g.palette[kColourText], "Miss !"); break;
    default: break;  // leaving the sequence this frame: no caption
  }
}

}  // namespace

void ResultFrame(Game& game) {
  GameGlobals& g = game.g;
  SetUp(game);
  int kind = g.mode;
  // Also tested before the motion, so a sequence whose every frame fails in it still ends.
  TimeOut(game);
  if (kind == ModeTimeUpShown || kind == ModeMissShown) MoveStage(game);
  DrawView(game);
  DrawActors(game);
  TimeOut(game);
  if (Elapsed(g) > kBandOpens) BandAndMenuInput(game);
  if (Elapsed(g) > kMenuShows) DrawMenu(game);
  DrawOutlinedText(game, 60, 5, 16, g.palette[kColourOutline], g.palette[kColourText], "Time:" + NumberText(g.timeLeft));
  DrawCaption(game);
}

}  // namespace qv
