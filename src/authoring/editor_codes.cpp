/*
 * Puts tile codes into kinds, one-line descriptions and palette groups for the editor. A code that
 * the switches do not name counts as a decoration, and TileIndexOf then gives the sheet tile it
 * borrows, a negative index meaning that it has none. The palette uses the same lookup, through
 * SheetDraws, to drop decorations that the sheet is too narrow to show. No state is kept between
 * calls, so they may come in any order.
 */
#include "authoring/editor_codes.h"

#include "authoring/editor_file.h"
#include "core/rules.h"
#include "data/map_cells.h"

namespace qv {

CodeKind KindOf(int code) {
  switch (code) {
    case kTileEmpty: return CodeKind::Empty;
    case kTilePlayerStart:
    case kTileBouncerStart:
    case kTileWalkerStart: return CodeKind::Start;
    case kTileWall: return CodeKind::Wall;
    case kTileHazard: return CodeKind::Hazard;
    case kTileGoal: return CodeKind::Goal;
    default: return CodeKind::Decoration;
  }
}

namespace {

// The sheet tile names an author knows, for decorations that borrow them.
std::string SheetTileName(int tile) {
  // The position in this list is the sheet tile's index, so the order must follow the sheet. The
  // 15 names cover tiles 0 to 14; tile 15 falls through to "sheet tile 15".
  static const char* const kNames[] = {"the player standing left", "the player stepping left", "the player jumping left",
                                       "the player standing right", "the player stepping right",
                                       "the player jumping right", "the defeated player", "the bouncer",
                                       "the walker", "the walker's second frame", "the stomped walker",
                                       "the empty cell", "the wall", "the hazard", "the goal"};
  if (tile >= 0 && tile < static_cast<int>(sizeof kNames / sizeof *kNames)) return kNames[tile];
  return "sheet tile " + std::to_string(tile);
}

}  // namespace

std::string CodeMeaning(int code) {
  const std::string n = std::to_string(code);
  switch (code) {
    case kTileEmpty: return n + " empty: nothing; walkers turn at its edge";
    case kTilePlayerStart: return n + " player start (the last one in row order wins)";
    case kTileWall: return n + " wall: stops the player, walkers and bouncers";
    case kTileHazard: return n + " hazard: touching it is a miss";
    case kTileBouncerStart: return n + " bouncer start";
    case kTileWalkerStart: return n + " walker start";
    case kTileGoal: return n + " goal: touching it clears the stage";
    default: break;
  }
  const int tile = TileIndexOf(code);
  if (tile < 0) return n + " decoration outside every sheet: shows nothing, passes through";
  return n + " decoration: harmless, passes through, shows " + SheetTileName(tile);
}

bool SheetDraws(int code, int sheetWidth) {
  const int tile = TileIndexOf(code);
  // The tile's right edge must lie within the sheet: tile 2 needs a width of at least 3 *
  // kTileSize, and a tile cut off part way does not count.
  return tile >= 0 && (tile + 1) * kTileSize <= sheetWidth;
}

std::vector<PaletteGroup> PaletteGroups(int sheetWidth, bool all) {
  std::vector<PaletteGroup> groups = {{"Starts", {kTilePlayerStart, kTileBouncerStart, kTileWalkerStart}},
                                      {"Empty", {kTileEmpty}},
                                      {"Solid", {kTileWall}},
                                      {"Hazard", {kTileHazard}},
                                      {"Goal", {kTileGoal}},
                                      {"Decorations", {}}};
  // This reference holds only while `groups` itself does not grow; the loops below add to the
  // inner list alone.
  std::vector<int>& decorations = groups.back().codes;
  // Codes from 0 to kTileGoal are passed over by both loops, so a code in that range is offered
  // only if a group above names it.
  for (int code = kTileGoal + 1; code <= kMaxCode; ++code)
    if (all || SheetDraws(code, sheetWidth)) decorations.push_back(code);
  for (int code = kMinCode; code < 0; ++code)
    if (all || SheetDraws(code, sheetWidth)) decorations.push_back(code);
  return groups;
}

}  // namespace qv
