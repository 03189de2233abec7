#include "authoring/editor_view.h"

#include <algorithm>

#include "authoring/editor_session.h"
#include "core/rules.h"
#include "data/map_cells.h"

namespace qv {

namespace {

constexpr int kPaletteWidth = 172;
constexpr int kPanelWidth = 250;
constexpr int kStatusHeight = 22;
constexpr int kSlot = 28, kSlotTile = 24, kSlotsPerRow = 6, kSlotTop = 30;
constexpr int kItemPitch = 38;
constexpr int kWarningsTop = 64;   // below the last item box: map size, starts, the heading
constexpr int kWarningPitch = 30;  // two lines of small text
constexpr int kWarningLineChars = 38;
constexpr int kTextPoints = 10;

constexpr Colour kBackground = RGB(48, 48, 52);
constexpr Colour kOutside = RGB(24, 24, 28);
constexpr Colour kPanel = RGB(36, 36, 40);
constexpr Colour kBox = RGB(20, 20, 24);
constexpr Colour kText = RGB(230, 230, 230);
constexpr Colour kDim = RGB(150, 150, 160);
constexpr Colour kGrid = RGB(0, 0, 0);
constexpr Colour kCursor = RGB(255, 230, 0);
constexpr Colour kSelection = RGB(0, 220, 255);
constexpr Colour kHighlight = RGB(255, 255, 255);
constexpr Colour kWarningText = RGB(255, 210, 120);
constexpr Colour kErrorText = RGB(255, 120, 120);
constexpr Colour kCurrentWarning = RGB(70, 60, 40);
// Start cells show their actor over the floor inside a frame of their own colour.
constexpr Colour kPlayerMark = RGB(0, 255, 0);
constexpr Colour kBouncerMark = RGB(255, 160, 0);
constexpr Colour kWalkerMark = RGB(255, 0, 255);

const char* kToolLabels[5] = {"Pnt", "Ers", "Fill", "Pick", "Sel"};

uint32_t SheetPixel(const Surface& sheet, int x, int y) {
  return sheet.Contains(x, y) ? sheet.At(x, y) : 0u;
}

// The 32x32 picture of a code as the map shows it, with start cells' actors on top.
void CodePicture(const Surface& sheet, int code, uint32_t* out) {
  const int tile = TileIndexOf(code);
  int sprite = -1;
  if (code == kTilePlayerStart) sprite = (static_cast<int>(kFacingRight) + static_cast<int>(kPoseGround)) * kTileSize;
  if (code == kTileBouncerStart) sprite = kBouncerSheetX;
  if (code == kTileWalkerStart) sprite = kWalkerSheetX;
  for (int y = 0; y < kTileSize; ++y)
    for (int x = 0; x < kTileSize; ++x) {
      uint32_t p = SheetPixel(sheet, tile * kTileSize + x, kSpriteY + y);
      // A decoration whose tile lies outside the sheet shows a dark hatch, not plain black.
      if (tile < 0 || (tile + 1) * kTileSize > sheet.width) p = ((x + y) % 8 < 2) ? RGB(90, 0, 0) : 0u;
      if (sprite >= 0) p = (p & SheetPixel(sheet, sprite + x, kMaskY + y)) ^ SheetPixel(sheet, sprite + x, kSpriteY + y);
      out[y * kTileSize + x] = p & 0x00FFFFFFu;
    }
  Colour mark = code == kTilePlayerStart ? kPlayerMark : code == kTileBouncerStart ? kBouncerMark
                : code == kTileWalkerStart ? kWalkerMark : 0xFFFFFFFFu;
  if (mark == 0xFFFFFFFFu) return;
  for (int i = 0; i < kTileSize; ++i)
    for (int t = 0; t < 3; ++t) {
      out[t * kTileSize + i] = out[(kTileSize - 1 - t) * kTileSize + i] = mark;
      out[i * kTileSize + t] = out[i * kTileSize + kTileSize - 1 - t] = mark;
    }
}

// A warning's text on at most two panel lines, broken at a space; the rest is cut
// (the status line shows it whole once jumped to).
std::pair<std::string, std::string> WrapWarning(const std::string& text) {
  auto cut = [](const std::string& s, size_t chars, bool atSpace) {
    size_t n = 0, at = 0, lastSpace = std::string::npos;
    for (; at < s.size(); ++at) {
      if ((static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) continue;
      if (n == chars) break;
      if (s[at] == ' ') lastSpace = at;
      ++n;
    }
    if (at >= s.size()) return s.size();
    return atSpace && lastSpace != std::string::npos && lastSpace > 0 ? lastSpace : at;
  };
  const size_t first = cut(text, kWarningLineChars, true);
  std::string rest = text.substr(first);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  const size_t second = cut(rest, kWarningLineChars, false);
  if (second < rest.size()) rest = rest.substr(0, cut(rest, kWarningLineChars - 3, false)) + "...";
  return {text.substr(0, first), rest};
}

void Frame(Surface& s, int x, int y, int w, int h, int thick, Colour c) {
  FillBox(s, x, y, x + w, y + thick, c);
  FillBox(s, x, y + h - thick, x + w, y + h, c);
  FillBox(s, x, y, x + thick, y + h, c);
  FillBox(s, x + w - thick, y, x + w, y + h, c);
}

void FillRect(Surface& s, const ViewRect& r, Colour c) { FillBox(s, r.x, r.y, r.x + r.w, r.y + r.h, c); }

// Copies a size x size tile to (x, y), cut to `clip`.
void PutTile(Surface& s, const ViewRect& clip, int x, int y, int size, const uint32_t* tile) {
  const int x0 = std::max(x, clip.x), x1 = std::min(x + size, clip.x + clip.w);
  const int y0 = std::max(y, clip.y), y1 = std::min(y + size, clip.y + clip.h);
  if (x0 >= x1) return;
  for (int py = y0; py < y1; ++py)
    std::copy_n(tile + (py - y) * size + (x0 - x), x1 - x0, &s.pixels[static_cast<size_t>(py) * s.width + x0]);
}

void DrawMap(EditorSession& e, Surface& w, TileCache& cache, const Surface& sheet) {
  const ViewRect& v = e.mapView();
  FillRect(w, v, kOutside);
  const int z = e.zoom();
  const GameDocument& doc = e.model().doc();
  const long long offX = static_cast<long long>(e.scrollX()) * z / kTileSize;
  const long long offY = static_cast<long long>(e.scrollY()) * z / kTileSize;
  // Only the cells in sight are drawn.
  const int col0 = static_cast<int>(offX / z), row0 = static_cast<int>(offY / z);
  const int col1 = std::min<int>(doc.cols() - 1, static_cast<int>((offX + v.w - 1) / z));
  const int row1 = std::min<int>(doc.rows() - 1, static_cast<int>((offY + v.h - 1) / z));
  for (int r = row0; r <= row1; ++r) {
    const int8_t* cells = doc.RowCells(r);
    const int y = v.y + static_cast<int>(r * static_cast<long long>(z) - offY);
    for (int c = col0; c <= col1; ++c) {
      const int x = v.x + static_cast<int>(c * static_cast<long long>(z) - offX);
      PutTile(w, v, x, y, z, cache.Tile(sheet, cells[c], z));
    }
  }
  // The grid: every cell from 16 pixels up, every eighth cell below.
  const int every = z >= 16 ? 1 : 8;
  const int right = std::min(v.x + v.w, v.x + static_cast<int>((col1 + 1) * static_cast<long long>(z) - offX));
  const int bottom = std::min(v.y + v.h, v.y + static_cast<int>((row1 + 1) * static_cast<long long>(z) - offY));
  for (int c = col0; c <= col1 + 1; ++c) {
    if (c % every) continue;
    const int x = v.x + static_cast<int>(c * static_cast<long long>(z) - offX);
    if (x >= v.x && x < v.x + v.w) FillBox(w, x, v.y, x + 1, bottom, kGrid);
  }
  for (int r = row0; r <= row1 + 1; ++r) {
    if (r % every) continue;
    const int y = v.y + static_cast<int>(r * static_cast<long long>(z) - offY);
    if (y >= v.y && y < v.y + v.h) FillBox(w, v.x, y, right, y + 1, kGrid);
  }
  auto outline = [&](const CellRect& rect, int thick, Colour colour) {
    const int x = v.x + static_cast<int>(rect.col0 * static_cast<long long>(z) - offX);
    const int y = v.y + static_cast<int>(rect.row0 * static_cast<long long>(z) - offY);
    if (x > v.x + v.w || y > v.y + v.h) return;
    const int wpx = rect.cols() * z, hpx = rect.rows() * z;
    if (x + wpx < v.x || y + hpx < v.y) return;
    // Cut to the view so the frame does not run over the panels.
    const int x0 = std::max(x, v.x - thick), y0 = std::max(y, v.y - thick);
    const int x1 = std::min(x + wpx, v.x + v.w + thick), y1 = std::min(y + hpx, v.y + v.h + thick);
    Frame(w, x0, y0, x1 - x0, y1 - y0, thick, colour);
  };
  if (e.selection()) outline(*e.selection(), 2, kSelection);
  outline(CellRect{e.cursorRow(), e.cursorCol(), e.cursorRow(), e.cursorCol()}, 2, kCursor);
}

void DrawPalette(EditorSession& e, Surface& w, const Platform& p, TileCache& cache, const Surface& sheet,
                 const EditorLayout& layout) {
  FillRect(w, layout.palette, kPanel);
  for (int t = 0; t < 5; ++t) {
    ViewRect b = layout.ToolButton(t);
    FillRect(w, b, static_cast<int>(e.tool()) == t ? RGB(70, 110, 170) : kBox);
    p.pictures.DrawText(w, b.x + 3, b.y + 2, 8, kText, kToolLabels[t]);
  }
  for (int slot = 0; slot < kPaletteCodes; ++slot) {
    ViewRect r = layout.PaletteSlot(slot);
    if (r.y + r.h > layout.palette.y + layout.palette.h) break;
    const int code = PaletteCode(slot);
    if (code == e.code()) FillRect(w, r, kHighlight);
    PutTile(w, r, r.x + 1, r.y + 1, kSlotTile, cache.Tile(sheet, code, kSlotTile));
  }
  ViewRect last = layout.PaletteSlot(kPaletteCodes - 1);
  p.pictures.DrawText(w, 6, last.y + last.h + 6, kTextPoints, kText, "Code " + std::to_string(e.code()));
}

void DrawPanel(EditorSession& e, Surface& w, const Platform& p, const EditorLayout& layout) {
  FillRect(w, layout.panel, kPanel);
  const GameDocument& doc = e.model().doc();
  const std::vector<int>& items = PanelItems();
  for (size_t i = 0; i < items.size(); ++i) {
    ViewRect box = layout.ItemBox(static_cast<int>(i));
    const int item = items[i];
    p.pictures.DrawText(w, box.x, box.y - 16, 9, kDim, HeaderItemOf(item).title);
    const bool editing = e.editingItem() == item;
    FillRect(w, box, editing ? RGB(60, 60, 90) : kBox);
    p.pictures.DrawText(w, box.x + 3, box.y + 2, kTextPoints, kText, editing ? e.editText() + "_" : doc.Item(item));
  }
  int y = layout.ItemBox(static_cast<int>(items.size())).y - 16;
  p.pictures.DrawText(w, layout.panel.x + 8, y, kTextPoints, kText,
             "Map " + std::to_string(doc.rows()) + " rows x " + std::to_string(doc.cols()) + " columns");
  p.pictures.DrawText(w, layout.panel.x + 8, y + 18, kTextPoints, kDim,
             "Starts: " + std::to_string(e.model().startCount(kTilePlayerStart)) + " player, " +
                 std::to_string(e.model().startCount(kTileBouncerStart)) + " bouncers, " +
                 std::to_string(e.model().startCount(kTileWalkerStart)) + " walkers");
  y += 46;
  const int count = static_cast<int>(e.warnings().size());
  p.pictures.DrawText(w, layout.panel.x + 8, y, kTextPoints, kText,
             count ? "Warnings (" + std::to_string(count) + ", F8 next)" : "Warnings");
  if (!count) p.pictures.DrawText(w, layout.panel.x + 8, y + 18, 9, kDim, "(none)");
  const int shown = std::min(count, layout.WarningRows());
  for (int i = 0; i < shown; ++i) {
    const EditorWarning& warning = e.warnings()[static_cast<size_t>(i)];
    const ViewRect row = layout.WarningRow(i);
    if (i == e.currentWarning()) FillRect(w, row, kCurrentWarning);
    const auto lines = WrapWarning(std::to_string(warning.line) + ":" + std::to_string(warning.col) + " " + warning.text);
    const Colour colour = warning.level == "error" ? kErrorText : kWarningText;
    p.pictures.DrawText(w, row.x + 4, row.y + 1, 9, colour, lines.first);
    p.pictures.DrawText(w, row.x + 4, row.y + 15, 9, kDim, lines.second);
  }
  if (shown < count) {
    const ViewRect after = layout.WarningRow(shown);
    p.pictures.DrawText(w, after.x + 4, after.y + 1, 9, kDim, "... " + std::to_string(count - shown) + " more");
  }
}

void DrawStatus(EditorSession& e, Surface& w, const Platform& p, const EditorLayout& layout) {
  FillRect(w, layout.status, kBox);
  const GameDocument& doc = e.model().doc();
  std::string zoom = e.zoom() >= 32 ? std::to_string(e.zoom() / 32) + "x" : "1/" + std::to_string(32 / e.zoom());
  std::string text = (e.model().dirty() ? "* " : "") + e.path().substr(e.path().rfind('/') + 1) + "   row " +
                     std::to_string(e.cursorRow()) + ", col " + std::to_string(e.cursorCol()) + "   cell " +
                     std::to_string(doc.Cell(e.cursorRow(), e.cursorCol())) + "   zoom " + zoom + "   " +
                     ToolName(e.tool()) + "   undo " + std::to_string(e.model().undoDepth());
  if (!e.status().empty()) text += "   " + e.status();
  p.pictures.DrawText(w, 6, layout.status.y + 4, kTextPoints, kText, text);
}

// The play-test's 224x224 picture, enlarged as the map is, in the middle of the map view.
void DrawPlayTest(EditorSession& e, Surface& w) {
  const ViewRect& v = e.mapView();
  FillRect(w, v, kOutside);
  const Surface& pic = e.playGame()->picture1;
  const int scale = std::max(1, std::min({e.zoom() / kTileSize, v.w / pic.width, v.h / pic.height}));
  const int x0 = v.x + (v.w - pic.width * scale) / 2, y0 = v.y + (v.h - pic.height * scale) / 2;
  for (int y = 0; y < pic.height * scale; ++y) {
    if (y0 + y < 0 || y0 + y >= w.height) continue;
    uint32_t* out = &w.pixels[static_cast<size_t>(y0 + y) * w.width];
    const uint32_t* in = &pic.pixels[static_cast<size_t>(y / scale) * pic.width];
    for (int x = 0; x < pic.width * scale; ++x)
      if (x0 + x >= 0 && x0 + x < w.width) out[x0 + x] = in[x / scale];
  }
  Frame(w, x0 - 2, y0 - 2, pic.width * scale + 4, pic.height * scale + 4, 2, kCursor);
}

}  // namespace

EditorLayout EditorLayout::For(int width, int height) {
  EditorLayout l;
  const int h = height - kStatusHeight;
  l.palette = {0, 0, kPaletteWidth, h};
  l.panel = {width - kPanelWidth, 0, kPanelWidth, h};
  l.map = {kPaletteWidth, 0, width - kPaletteWidth - kPanelWidth, h};
  l.status = {0, h, width, kStatusHeight};
  return l;
}

ViewRect EditorLayout::PaletteSlot(int slot) const {
  return {palette.x + 4 + (slot % kSlotsPerRow) * kSlot, palette.y + kSlotTop + (slot / kSlotsPerRow) * kSlot,
          kSlotTile + 2, kSlotTile + 2};
}

int EditorLayout::PaletteSlotAt(int x, int y) const {
  for (int slot = 0; slot < kPaletteCodes; ++slot)
    if (PaletteSlot(slot).Contains(x, y)) return slot;
  return -1;
}

ViewRect EditorLayout::ToolButton(int tool) const { return {palette.x + 4 + tool * 33, palette.y + 4, 31, 20}; }

ViewRect EditorLayout::ItemBox(int row) const { return {panel.x + 8, panel.y + 24 + row * kItemPitch, panel.w - 16, 18}; }

ViewRect EditorLayout::WarningRow(int index) const {
  const int top = ItemBox(static_cast<int>(PanelItems().size())).y - 16 + kWarningsTop;
  return {panel.x + 4, top + index * kWarningPitch, panel.w - 8, kWarningPitch - 2};
}

int EditorLayout::WarningRows() const {
  // One row is kept for the "more" line.
  const int room = panel.y + panel.h - WarningRow(0).y;
  return std::max(0, room / kWarningPitch - 1);
}

int PaletteCode(int slot) { return slot <= kMaxCode ? slot : slot - kMaxCode - 1 + kMinCode; }
int PaletteSlotOf(int code) { return code >= 0 ? code : code - kMinCode + kMaxCode + 1; }

const std::vector<int>& PanelItems() {
  static const std::vector<int> items = {kItemTitle,      kItemNote,       kItemTimeLimit, kItemWalkPeriod, kItemJumpSound,
                                         kItemStompSound, kItemClearSound, kItemMissSound, kItemTune};
  return items;
}

const TileCache::Sized& TileCache::Build(const Surface& sheet, int size) {
  Sized sized;
  sized.size = size;
  sized.pixels.resize(static_cast<size_t>(kPaletteCodes) * size * size);
  std::vector<uint32_t> full(kTileSize * kTileSize);
  for (int code = kMinCode; code <= kMaxCode; ++code) {
    CodePicture(sheet, code, full.data());
    uint32_t* out = &sized.pixels[static_cast<size_t>(code - kMinCode) * size * size];
    // Nearest pixel when enlarging, the average of each block when shrinking.
    const int block = std::max(1, kTileSize / size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const int sx = x * kTileSize / size, sy = y * kTileSize / size;
        unsigned r = 0, g = 0, b = 0;
        for (int by = 0; by < block; ++by)
          for (int bx = 0; bx < block; ++bx) {
            uint32_t p = full[static_cast<size_t>(std::min(sy + by, kTileSize - 1)) * kTileSize + std::min(sx + bx, kTileSize - 1)];
            r += p & 0xFF;
            g += (p >> 8) & 0xFF;
            b += (p >> 16) & 0xFF;
          }
        const unsigned n = static_cast<unsigned>(block * block);
        out[y * size + x] = (r / n) | ((g / n) << 8) | ((b / n) << 16);
      }
  }
  tiles_.push_back(std::move(sized));
  return tiles_.back();
}

const uint32_t* TileCache::Tile(const Surface& sheet, int code, int size) {
  if (sheet_ != &sheet) {
    tiles_.clear();
    sheet_ = &sheet;
  }
  const Sized* found = nullptr;
  for (const Sized& s : tiles_)
    if (s.size == size) found = &s;
  if (!found) found = &Build(sheet, size);
  return &found->pixels[static_cast<size_t>(std::clamp(code, kMinCode, kMaxCode) - kMinCode) * size * size];
}

void DrawEditor(EditorSession& e, Surface& w, const Platform& p) {
  FillBox(w, 0, 0, w.width, w.height, kBackground);
  if (e.playTesting()) DrawPlayTest(e, w);
  else DrawMap(e, w, e.tiles_, e.sheet_);
  DrawPalette(e, w, p, e.tiles_, e.sheet_, e.layout_);
  DrawPanel(e, w, p, e.layout_);
  DrawStatus(e, w, p, e.layout_);
}

}  // namespace qv
