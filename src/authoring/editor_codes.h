// What each tile code does in play, in the words the palette and the status
// line use, and the palette's groups.
#pragma once

#include <string>
#include <vector>

namespace qv {

enum class CodeKind { Empty, Start, Wall, Hazard, Goal, Decoration };
CodeKind KindOf(int code);

// One line: what the cell does and what it looks like, e.g. "7 decoration:
// passes through, shows the wall's tile".
std::string CodeMeaning(int code);

struct PaletteGroup {
  const char* title;
  std::vector<int> codes;
};
// Starts, solids, hazards, goals, then the empty cell and the decorations;
// decorations whose tile lies beyond a sheet `sheetWidth` pixels wide are left
// out unless `all`.
std::vector<PaletteGroup> PaletteGroups(int sheetWidth, bool all);
// Whether the sheet holds the tile a code shows.
bool SheetDraws(int code, int sheetWidth);

}  // namespace qv
