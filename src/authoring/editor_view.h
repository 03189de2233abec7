// The editor's picture: the map in the game's own tiles at the chosen zoom,
// a grid, the palette of codes, the header panel and a status line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/surface.h"
#include "platform/platform.h"

namespace qv {

class EditorSession;

struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Where each part of the window lies for a window size.
struct EditorLayout {
  ViewRect palette, map, panel, status;
  static EditorLayout For(int width, int height);
  // The palette slot under a point, or -1; the code in each slot, in order.
  int PaletteSlotAt(int x, int y) const;
  ViewRect PaletteSlot(int slot) const;
  ViewRect ToolButton(int tool) const;
  ViewRect ItemBox(int row) const;  // the value box of the row-th editable header item
  // The index-th row of the warnings list (a click jumps to that warning), and how many fit.
  ViewRect WarningRow(int index) const;
  int WarningRows() const;
};

constexpr int kPaletteCodes = 109;  // -9 .. 99
int PaletteCode(int slot);          // 0..6 first, then 7..99, then -9..-1
int PaletteSlotOf(int code);
// The header items the panel lists, in its order.
const std::vector<int>& PanelItems();
constexpr int kZooms[] = {64, 32, 16, 8};

// Every code's picture scaled to one cell size, made when first needed and
// dropped when the zoom or the sheet changes.
class TileCache {
 public:
  const uint32_t* Tile(const Surface& sheet, int code, int size);  // size x size pixels
  void Clear() { tiles_.clear(); }

 private:
  struct Sized {
    int size = 0;
    std::vector<uint32_t> pixels;  // kPaletteCodes tiles of size x size, by code + 9
  };
  const Sized& Build(const Surface& sheet, int size);
  const Surface* sheet_ = nullptr;
  std::vector<Sized> tiles_;
};

void DrawEditor(EditorSession& session, Surface& window, const Platform& platform);

}  // namespace qv
