// The editor's picture: the map in the game's own tiles at the chosen zoom,
// a grid, behaviour marks, an overview, the palette of codes, the header
// panel, a status line and the help.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/surface.h"
#include "platform/platform.h"

namespace qv {

class EditorSession;
class GameDocument;

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Where each part of the window lies for a window size.
struct EditorLayout {
  ViewRect palette, map, panel, status;
  static EditorLayout For(int width, int height);
  ViewRect ToolButton(int tool) const;
  ViewRect ItemBox(int row) const;  // the value box of the row-th item of PanelItems()
  ViewRect ExtensionBox(int index, int scroll) const;  // the value box of the extension block's index-th item
  // The index-th row of the warnings list (a click jumps to that warning), and how many fit.
  ViewRect WarningRow(int index) const;
  int WarningRows() const;
};

// The palette's slots by group, as laid out for a sheet and a scroll position.
struct PaletteSlotPlace {
  int code;
  ViewRect rect;
};
struct PaletteHeadingPlace {
  const char* title;
  int x, y;
};
struct PaletteLayout {
  std::vector<PaletteSlotPlace> slots;
  std::vector<PaletteHeadingPlace> headings;
  ViewRect allCodes;  // the switch between drawable codes and all codes
  int height = 0;     // of everything laid out, unscrolled
};
PaletteLayout ArrangePalette(const ViewRect& palette, int sheetWidth, bool all, int scroll);

// The overview's place: the bottom-right corner of the map view, the map's shape.
ViewRect OverviewBox(const ViewRect& mapView, int rows, int cols);

// The header items the panel lists, in its order (the map's size last).
const std::vector<int>& PanelItems();
constexpr int kZooms[] = {64, 32, 16, 8};

// Every code's picture scaled to one cell size, plain or with its behaviour
// marked, made when first needed and dropped when the zoom or the sheet changes.
class TileCache {
 public:
  const uint32_t* Tile(const Surface& sheet, int code, int size, bool marked = false);  // size x size pixels
  void Clear() { tiles_.clear(); }

 private:
  struct Sized {
    int size = 0;
    bool marked = false;
    std::vector<uint32_t> pixels;  // every code's tile of size x size, by code + 9
  };
  const Sized& Build(const Surface& sheet, int size, bool marked);
  const Surface* sheet_ = nullptr;
  std::vector<Sized> tiles_;
};

// The whole map one pixel per sample, remade only when the map or the box changes.
class OverviewCache {
 public:
  const Surface& Picture(const GameDocument& doc, uint64_t revision, const ViewRect& box, TileCache& tiles,
                         const Surface& sheet, bool marked);

 private:
  Surface picture_;
  uint64_t revision_ = UINT64_MAX;
  int rows_ = 0, cols_ = 0;
  bool marked_ = false;
};

// The width in pixels of a line of text as the platform prints it.
int TextWidth(Pictures& pictures, int sizePoints, const std::string& utf8);

void DrawEditor(EditorSession& session, Surface& window, const Platform& platform);

}  // namespace qv
