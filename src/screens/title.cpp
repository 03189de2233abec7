#include "screens/title.h"

#include <cctype>
#include <string>
#include <string_view>

#include "audio/sound.h"
#include "core/keyboard.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "gfx/drawing.h"
#include "play/stage_start.h"
#include "screens/menu.h"
#include "screens/menu_drawing.h"

namespace qv {

namespace {

constexpr int kRowStart = 0, kRowLoad = 1, kRowOpen = 2, kRowOption = 3, kRowExit = 4;
constexpr int kRowCount = 5;
constexpr int kExitWaitMs = 500;
constexpr int kItemX = 100, kItemSize = 14;
constexpr int kDotX = 80, kDotRadius = 5;

// Load is offered for a loaded game whose save file exists; the file is
// looked up on every use, so a save made or removed elsewhere shows at once.
bool LoadAvailable(Game& game) {
  bool saved = SaveFileExists(game);
  return game.g.gameLoaded == 1 && saved;
}

// Characters as the title text counts them: one per code point.
long long CharacterCount(const std::string& utf8) {
  long long n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Load is passed over while it is not available.
bool LoadSkipped(Game& game, int row) { return row == kRowLoad && !LoadAvailable(game); }

void ConfirmRow(Game& game) {
  GameGlobals& g = game.g;
  switch (g.menuCursor) {
    case kRowStart:
      if (g.gameLoaded == 1 && StartStage(game, false)) EnterPlay(game);
      break;
    case kRowLoad:
      // Tried whatever Load's look: StartStage reports a missing save itself.
      if (StartStage(game, true)) EnterPlay(game);
      break;
    case kRowOpen:
      LoadGameFile(game, "");
      break;
    case kRowOption:
      g.mode = ModeOptions;
      g.menuCursor = 0;
      PlayMenuSound(game, g.decideSound);
      break;
    case kRowExit:
      g.mode = ModeQuit;
      PlayMenuSound(game, g.decideSound);
      game.platform.host.Sleep(kExitWaitMs);  // lets the confirm sound be heard before the window goes
      break;
    default:
      break;
  }
}

bool IsGameFileName(const std::string& path) {
  constexpr std::string_view kExtension = ".qvg";
  if (path.size() < kExtension.size()) return false;
  for (size_t i = 0; i < kExtension.size(); ++i) {
    char c = path[path.size() - kExtension.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != kExtension[i]) return false;
  }
  return true;
}

// A game file dropped on the window loads as if chosen with Open; so does an
// archive, which plays the game inside it. Of several dropped together the
// first counts; other files are ignored.
void LoadDroppedGame(Game& game) {
  std::string chosen;
  for (std::string path = game.platform.input.TakeDroppedFile(); !path.empty(); path = game.platform.input.TakeDroppedFile())
    if (chosen.empty() && (IsGameFileName(path) || IsArchiveName(path))) chosen = path;
  if (!chosen.empty()) LoadGameFile(game, chosen);
}

void DrawTextHeading(Game& game) {
  GameGlobals& g = game.g;
  // Kept: a title longer than 10 characters starts left of the window.
  Integer titleX = 120 - 12 * CharacterCount(g.gameTitle);
  DrawOutlinedText(game, titleX, 40, 18, g.palette[kColourOutline], g.palette[kColourText], g.gameTitle);
  DrawOutlinedText(game, 55, 95, 14, g.palette[kColourOutline], g.palette[kColourText], std::string(kProgramName) + kVersion);
}

void DrawItems(Game& game) {
  GameGlobals& g = game.g;
  game.picture1.fillColour = g.palette[kColourBackground];
  FillCircle(game.picture1, kDotX, g.menuCursor * 20 + 130, kDotRadius, g.palette[kColourBackground]);
  Colour startFill = g.gameLoaded == 1 ? g.palette[kColourText] : g.palette[kColourUnavailable];
  DrawOutlinedText(game, kItemX, 120, kItemSize, g.palette[kColourOutline], startFill, "Start");
  Colour loadFill = LoadAvailable(game) ? g.palette[kColourText] : g.palette[kColourUnavailable];
  DrawOutlinedText(game, kItemX, 140, kItemSize, g.palette[kColourOutline], loadFill, "Load");
  DrawOutlinedText(game, kItemX, 160, kItemSize, g.palette[kColourOutline], g.palette[kColourText], "Open");
  DrawOutlinedText(game, kItemX, 180, kItemSize, g.palette[kColourOutline], g.palette[kColourText], "Option");
  DrawOutlinedText(game, kItemX, 200, kItemSize, g.palette[kColourOutline], g.palette[kColourText], "Exit");
}

// Skin slots: 0 and 1 always, then the highlighted row, then Load's
// unavailable look. The skin asks about the save file alone.
void DrawSkin(Game& game) {
  GameGlobals& g = game.g;
  DrawSkinRect(game, 0);
  DrawSkinRect(game, 1);
  switch (g.menuCursor) {
    case kRowStart: DrawSkinRect(game, 2); break;
    case kRowLoad: DrawSkinRect(game, SaveFileExists(game) ? 5 : 4); break;
    case kRowOpen: DrawSkinRect(game, 6); break;
    case kRowOption: DrawSkinRect(game, 7); break;
    case kRowExit: DrawSkinRect(game, 8); break;
    default: break;
  }
  bool saved = SaveFileExists(game);
  if (!saved && g.menuCursor != kRowLoad) DrawSkinRect(game, 3);
}

// The game title and the version line show in the text style alone.
constexpr MenuLooks kTitleLooks = {
    .backdropX = kTitlePictureX, .textStyleOnly = DrawTextHeading, .items = DrawItems, .skin = DrawSkin};

}  // namespace

void TitleFrame(Game& game) {
  GameGlobals& g = game.g;
  LoadDroppedGame(game);
  MoveMenuCursor(game, kRowCount, LoadSkipped);
  if (ArmedRelease(game, g.keyJump)) ConfirmRow(game);
  RefreshKeyLock(game, g.keyJump);
  RefreshKeyLock(game, g.keyUp);
  RefreshKeyLock(game, g.keyDown);
  DrawMenuBackground(game, +1);
  DrawMenuStyle(game, kTitleLooks);
}

}  // namespace qv
