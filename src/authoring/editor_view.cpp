/*
 * Paints the whole editor window from the session's state, and works out where its parts lie.
 * DrawEditor goes from back to front: the map with its overview, or the play-test, then the
 * palette, the panel, the status line and at last the help. The places come from EditorLayout,
 * ArrangePalette and OverviewBox, which compute rectangles without drawing. Tile pictures pass
 * through TileCache, which builds each size once with CodePicture; OverviewCache takes its colours
 * from the same cache. The painters read the session and leave its document alone; what lasts
 * between turns is the caches and TextWidth's table of measured texts.
 */
#include "authoring/editor_view.h"

#include <algorithm>

#include "authoring/editor_codes.h"
#include "authoring/editor_extension.h"
#include "authoring/editor_session.h"
#include "core/rules.h"
#include "data/map_cells.h"

namespace qv {

namespace {

// Both ends count, and codes may be negative, so a code's place in a tile table is code -
// kMinCode.
constexpr int kCodeCount = kMaxCode - kMinCode + 1;
constexpr int kPaletteWidth = 172;
constexpr int kPanelWidth = 250;
constexpr int kStatusHeight = 22;
// A slot is a 24 pixel tile with a 1 pixel rim, set at a pitch of 28. Six of them and the left
// margin fill the palette: 4 + 6 * 28 = 172, which is kPaletteWidth.
constexpr int kSlot = 28, kSlotTile = 24, kSlotsPerRow = 6;
constexpr int kToolRows = 2, kToolsPerRow = 5;
// The scrolled part starts under the tool buttons: 4 + 2 * 22 + 4 = 52 pixels down.
constexpr int kPaletteTop = 4 + kToolRows * 22 + 4;
constexpr int kHeadingHeight = 13;
constexpr int kItemPitch = 22, kItemLabel = 74, kExtensionLabel = 150;
constexpr int kWarningsTop = 52;   // below the last item box: the starts line, the F3 hint and the heading
constexpr int kWarningPitch = 30;  // two lines of small text
constexpr int kTextPoints = 10;
constexpr int kOverviewMaxW = 180, kOverviewMaxH = 135;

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
constexpr Colour kPreview = RGB(255, 255, 255);
// Start cells show their actor over the floor inside a frame of their own colour.
constexpr Colour kPlayerMark = RGB(0, 255, 0);
constexpr Colour kBouncerMark = RGB(255, 160, 0);
constexpr Colour kWalkerMark = RGB(255, 0, 255);
// Behaviour marks: walls blue and solid, hazards a red cross, goals a gold
// diamond, and whatever lets the player pass unharmed a green hatch, so a
// decoration that borrows the wall's, hazard's or goal's tile never looks like one.
constexpr Colour kWallMark = RGB(40, 110, 255);
constexpr Colour kHazardMark = RGB(255, 40, 40);
constexpr Colour kGoalMark = RGB(255, 200, 0);
constexpr Colour kPassMark = RGB(60, 255, 120);

// Indexed by the Tool value, so the order here must follow that enum's.
const char* kToolLabels[kToolCount] = {"Pnt", "Ers", "FRct", "Pick", "Sel", "Fill", "Line", "Rect", "Stmp"};

// Reads black past the sheet's edges, so CodePicture can ask for a tile or sprite that a small
// sheet lacks.
uint32_t SheetPixel(const Surface& sheet, int x, int y) {
  return sheet.Contains(x, y) ? sheet.At(x, y) : 0u;
}

// Blends each colour byte on its own and leaves the top byte 0. `bPercent` must lie in 0 to 100;
// 200 and 100 at 40 percent give (200 * 60 + 100 * 40) / 100 = 160.
uint32_t Mix(uint32_t a, uint32_t b, int bPercent) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    out |= static_cast<uint32_t>((ca * (100 - bPercent) + cb * bPercent) / 100) << shift;
  }
  return out;
}

// Changes a finished kTileSize square picture in place. The tile is tinted rather than replaced,
// so its own drawing still shows through the mark.
void MarkBehaviour(int code, uint32_t* out) {
  auto at = [&](int x, int y) -> uint32_t& { return out[y * kTileSize + x]; };
  switch (KindOf(code)) {
    case CodeKind::Empty: return;
    case CodeKind::Start: return;  // framed already
    case CodeKind::Wall:
      for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
          const bool edge = x < 3 || y < 3 || x >= kTileSize - 3 || y >= kTileSize - 3;
          at(x, y) = edge ? kWallMark : Mix(at(x, y), kWallMark, 50);
        }
      return;
    case CodeKind::Hazard:
      for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
          // Both diagonals, five pixels wide: (10, 12) is on the first because the difference is
          // 2, while (10, 13) is on neither and is just tinted.
          const bool cross = std::abs(x - y) <= 2 || std::abs(x + y - (kTileSize - 1)) <= 2;
          at(x, y) = cross ? kHazardMark : Mix(at(x, y), kHazardMark, 35);
        }
      return;
    case CodeKind::Goal:
      for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
          // Coordinates are doubled because the centre of an even-sized tile falls between two
          // pixels. In a 32 pixel tile (15, 15) has d = 2 and is tinted, while (15, 2) has d = 1 +
          // 27 = 28 and lies on the diamond's ring.
          const int d = std::abs(2 * x - (kTileSize - 1)) + std::abs(2 * y - (kTileSize - 1));
          at(x, y) = d >= 22 && d <= 30 ? kGoalMark : Mix(at(x, y), kGoalMark, 35);
        }
      return;
    case CodeKind::Decoration:
      for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
          const bool hatch = (x + y) % 6 < 2;
          // The border is dashed in steps of four pixels: along the top row x 0 to 3 is painted
          // and 4 to 7 is not. Pixels in neither dash nor hatch keep the tile's own colour.
          const bool dash = (x < 2 || y < 2 || x >= kTileSize - 2 || y >= kTileSize - 2) && ((x + y) / 4) % 2 == 0;
          at(x, y) = dash ? kPassMark : hatch ? Mix(at(x, y), kPassMark, 60) : at(x, y);
        }
      return;
  }
}

// The 32x32 picture of a code as the map shows it, with start cells' actors on top.
void CodePicture(const Surface& sheet, int code, bool marked, uint32_t* out) {
  const int tile = TileIndexOf(code);
  int sprite = -1;
  // Facing and pose are added to give the column of the player's sprite on the sheet, counted in
  // tiles.
  if (code == kTilePlayerStart) sprite = (static_cast<int>(kFacingRight) + static_cast<int>(kPoseGround)) * kTileSize;
  if (code == kTileBouncerStart) sprite = kBouncerSheetX;
  if (code == kTileWalkerStart) sprite = kWalkerSheetX;
  for (int y = 0; y < kTileSize; ++y)
    for (int x = 0; x < kTileSize; ++x) {
      uint32_t p = SheetPixel(sheet, tile * kTileSize + x, kSpriteY + y);
      // A decoration whose tile lies outside the sheet shows a dark hatch, not plain black.
      if (!SheetDraws(code, sheet.width)) p = ((x + y) % 8 < 2) ? RGB(90, 0, 0) : 0u;
      // Mask first, then picture: AND keeps the floor where the mask is white and clears it where
      // it is black, and XOR lays the sprite into the cleared part. The other order would cut the
      // sprite by its own mask.
      if (sprite >= 0) p = (p & SheetPixel(sheet, sprite + x, kMaskY + y)) ^ SheetPixel(sheet, sprite + x, kSpriteY + y);
      out[y * kTileSize + x] = p & 0x00FFFFFFu;
    }
  if (marked) MarkBehaviour(code, out);
  // The all-ones value means no frame. It cannot clash with a mark, since RGB leaves the top byte
  // 0.
  Colour mark = code == kTilePlayerStart ? kPlayerMark : code == kTileBouncerStart ? kBouncerMark
                : code == kTileWalkerStart ? kWalkerMark : 0xFFFFFFFFu;
  if (mark == 0xFFFFFFFFu) return;
  for (int i = 0; i < kTileSize; ++i)
    for (int t = 0; t < 3; ++t) {
      // Each step paints a pixel and its mirror on the opposite side, so the frame is three pixels
      // wide all round and covers the edge of the sprite.
      out[t * kTileSize + i] = out[(kTileSize - 1 - t) * kTileSize + i] = mark;
      out[i * kTileSize + t] = out[i * kTileSize + kTileSize - 1 - t] = mark;
    }
}

// `text` broken into at most two lines of `width` pixels, at spaces where it
// can; the second is cut with "..." when the rest does not fit.
std::pair<std::string, std::string> WrapText(Pictures& p, int points, const std::string& text, int width) {
  // Widths are measured and not estimated, so `points` must be the size the caller will draw with.
  auto fits = [&](const std::string& s) { return TextWidth(p, points, s) <= width; };
  // The longest prefix that fits, ending at a character boundary (at a space when `atSpace`).
  auto longest = [&](const std::string& s, bool atSpace) {
    if (fits(s)) return s.size();
    size_t best = 0, bestSpace = 0;
    for (size_t at = 1; at <= s.size(); ++at) {
      // A byte of the form 10xxxxxx continues a UTF-8 character. Cutting before it would split the
      // character, so that length is passed over.
      if (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) continue;
      if (!fits(s.substr(0, at))) break;
      best = at;
      if (at < s.size() && s[at] == ' ') bestSpace = at;
    }
    // A first word wider than the line has no space to break at and is cut between characters
    // instead. The result is 0 when not even one character fits.
    return atSpace && bestSpace > 0 ? bestSpace : best;
  };
  const size_t first = longest(text, true);
  std::string rest = text.substr(first);
  // The space at the break is dropped, so the second line does not start indented.
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  if (!fits(rest)) {
    size_t cut = rest.size();
    // Takes off one whole character at a time until the rest and the dots fit together. At cut 0
    // the dots are returned alone, whether they fit or not.
    while (cut > 0 && !fits(rest.substr(0, cut) + "...")) {
      --cut;
      while (cut > 0 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
    }
    rest = rest.substr(0, cut) + "...";
  }
  return {text.substr(0, first), rest};
}

// The bars lie inside the w x h box, so a caller who wants a frame around something must enlarge
// the box first, as the overview does with 2 pixels on each side.
void Frame(Surface& s, int x, int y, int w, int h, int thick, Colour c) {
  FillBox(s, x, y, x + w, y + thick, c);
  FillBox(s, x, y + h - thick, x + w, y + h, c);
  FillBox(s, x, y, x + thick, y + h, c);
  FillBox(s, x + w - thick, y, x + w, y + h, c);
}

void FillRect(Surface& s, const ViewRect& r, Colour c) { FillBox(s, r.x, r.y, r.x + r.w, r.y + r.h, c); }

// Copies a size x size tile to (x, y), cut to `clip`.
void PutTile(Surface& s, const ViewRect& clip, int x, int y, int size, const uint32_t* tile) {
  // With clip.x 172, x 160 and size 32, x0 is 172: the first 12 pixels of each tile row are
  // skipped and 20 are copied. `clip` must lie within the surface, since the rows are copied
  // without a further check.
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
  const bool marked = e.overlay();
  const GameDocument& doc = e.model().doc();
  // Scroll is kept in map pixels at kTileSize per cell, whatever the zoom, and is turned into
  // screen pixels here. With 32 pixel cells, scroll 100 at zoom 16 gives 50, so the first column
  // is 3 and starts 2 pixels left of the view. The wide type keeps the product from overflowing on
  // large maps.
  const long long offX = static_cast<long long>(e.scrollX()) * z / kTileSize;
  const long long offY = static_cast<long long>(e.scrollY()) * z / kTileSize;
  // Only the cells in sight are drawn.
  const int col0 = static_cast<int>(offX / z), row0 = static_cast<int>(offY / z);
  // The view's last pixel is v.w - 1; using v.w would take in one column too many when a cell ends
  // exactly at the edge. A map smaller than the view stops at its own last column.
  const int col1 = std::min<int>(doc.cols() - 1, static_cast<int>((offX + v.w - 1) / z));
  const int row1 = std::min<int>(doc.rows() - 1, static_cast<int>((offY + v.h - 1) / z));
  auto cellX = [&](int c) { return v.x + static_cast<int>(c * static_cast<long long>(z) - offX); };
  auto cellY = [&](int r) { return v.y + static_cast<int>(r * static_cast<long long>(z) - offY); };
  for (int r = row0; r <= row1; ++r) {
    const int8_t* cells = doc.RowCells(r);
    const int y = cellY(r);
    for (int c = col0; c <= col1; ++c) PutTile(w, v, cellX(c), y, z, cache.Tile(sheet, cells[c], z, marked));
  }
  // What the tool would do: its cells in the chosen code, lightened.
  for (const CellEdit& edit : e.Preview()) {
    // Besides saving work, this drops edits past the map's last row or column, because row1 and
    // col1 never exceed it.
    if (edit.row < row0 || edit.row > row1 || edit.col < col0 || edit.col > col1) continue;
    const int x = cellX(edit.col), y = cellY(edit.row);
    // The cell is painted afresh with the new code, then every other pixel is lightened in a
    // checker pattern, which tells a preview from a cell already set.
    PutTile(w, v, x, y, z, cache.Tile(sheet, edit.code, z, marked));
    for (int py = std::max(y, v.y); py < std::min(y + z, v.y + v.h); ++py)
      for (int px = std::max(x, v.x); px < std::min(x + z, v.x + v.w); ++px)
        if ((px + py) % 2 == 0) w.At(px, py) = Mix(w.At(px, py), kPreview, 40);
  }
  if (e.grid()) {
    // Every cell from 16 pixels up, every eighth cell below, each line in one fill.
    const int every = z >= 16 ? 1 : 8;
    // Lines stop where the map does, so a small map gets no grid over the empty area around it.
    const int right = std::min(v.x + v.w, cellX(col1 + 1));
    const int bottom = std::min(v.y + v.h, cellY(row1 + 1));
    // One step past the last column, for the line that closes the map's right side. Below zoom 16
    // that line appears just when the column count is a multiple of 8.
    for (int c = col0; c <= col1 + 1; ++c) {
      if (c % every) continue;
      const int x = cellX(c);
      // The first column may start left of the view when the scroll stands inside a cell, and its
      // line would fall on the palette.
      if (x >= v.x && x < v.x + v.w) FillBox(w, x, v.y, x + 1, bottom, kGrid);
    }
    for (int r = row0; r <= row1 + 1; ++r) {
      if (r % every) continue;
      const int y = cellY(r);
      if (y >= v.y && y < v.y + v.h) FillBox(w, v.x, y, right, y + 1, kGrid);
    }
  }
  auto outline = [&](const CellRect& rect, int thick, Colour colour) {
    const int x = cellX(rect.col0), y = cellY(rect.row0);
    // A rectangle wholly out of sight is left out here. Cut to the view it would have no proper
    // size, and its bars would land at the edge.
    if (x > v.x + v.w || y > v.y + v.h) return;
    const int wpx = rect.cols() * z, hpx = rect.rows() * z;
    if (x + wpx < v.x || y + hpx < v.y) return;
    // Cut to the view so the frame does not run over the panels.
    const int x0 = std::max(x, v.x - thick), y0 = std::max(y, v.y - thick);
    // A side beyond the view is moved `thick` pixels outside it, so no false edge shows inside. On
    // the left, right and bottom that bar falls where the palette, panel and status line are
    // painted later.
    const int x1 = std::min(x + wpx, v.x + v.w + thick), y1 = std::min(y + hpx, v.y + v.h + thick);
    Frame(w, x0, y0, x1 - x0, y1 - y0, thick, colour);
  };
  if (e.selection()) {
    const Selection& sel = *e.selection();
    outline(sel.box, 2, kSelection);
    // Cells of a selection by code are tinted one by one.
    if (!sel.mask.empty())
      for (int r = std::max(row0, sel.box.row0); r <= std::min(row1, sel.box.row1); ++r)
        for (int c = std::max(col0, sel.box.col0); c <= std::min(col1, sel.box.col1); ++c) {
          if (!sel.Has(r, c)) continue;
          const int x = cellX(c), y = cellY(r);
          for (int py = std::max(y, v.y); py < std::min(y + z, v.y + v.h); ++py)
            for (int px = std::max(x, v.x); px < std::min(x + z, v.x + v.w); ++px)
              w.At(px, py) = Mix(w.At(px, py), kSelection, 35);
        }
  }
  // Last of the map's layers, so the cursor stays visible over the grid and a tinted selection.
  outline(CellRect{e.cursorRow(), e.cursorCol(), e.cursorRow(), e.cursorCol()}, 2, kCursor);
}

void DrawOverview(EditorSession& e, Surface& w, OverviewCache& overview, TileCache& tiles, const Surface& sheet) {
  const GameDocument& doc = e.model().doc();
  const ViewRect box = OverviewBox(e.mapView(), doc.rows(), doc.cols());
  // The cached picture comes back as it is unless the document's revision, the box's size or the
  // marks have changed.
  const Surface& pic = overview.Picture(doc, e.model().revision(), box, tiles, sheet, e.overlay());
  Frame(w, box.x - 2, box.y - 2, box.w + 4, box.h + 4, 2, kBox);
  for (int y = 0; y < box.h; ++y)
    std::copy_n(&pic.pixels[static_cast<size_t>(y) * pic.width], box.w, &w.pixels[static_cast<size_t>(box.y + y) * w.width + box.x]);
  // The view's frame on the overview.
  const ViewRect& v = e.mapView();
  // The map's full size at kTileSize per cell, the unit the scroll is kept in, so one ratio places
  // the view's frame at any zoom. With mapW 3200, a box 180 wide and scroll 1600 the frame starts
  // at 90.
  const long long mapW = static_cast<long long>(doc.cols()) * kTileSize, mapH = static_cast<long long>(doc.rows()) * kTileSize;
  const int fx = box.x + static_cast<int>(e.scrollX() * static_cast<long long>(box.w) / mapW);
  const int fy = box.y + static_cast<int>(e.scrollY() * static_cast<long long>(box.h) / mapH);
  // The view's width is first turned into map pixels: at zoom 64 a view 640 wide shows 320 of them
  // when a cell is 32.
  const int fw = static_cast<int>(static_cast<long long>(v.w) * kTileSize / e.zoom() * box.w / mapW);
  const int fh = static_cast<int>(static_cast<long long>(v.h) * kTileSize / e.zoom() * box.h / mapH);
  const int x0 = std::max(fx, box.x), y0 = std::max(fy, box.y);
  // On a large map the frame would shrink to nothing, so it keeps at least 3 pixels before it is
  // cut to the overview.
  const int x1 = std::min(fx + std::max(fw, 3), box.x + box.w), y1 = std::min(fy + std::max(fh, 3), box.y + box.h);
  if (x1 > x0 && y1 > y0) Frame(w, x0, y0, x1 - x0, y1 - y0, 1, kCursor);
}

void DrawPalette(EditorSession& e, Surface& w, const Platform& p, TileCache& cache, const Surface& sheet,
                 const EditorLayout& layout, int scroll) {
  FillRect(w, layout.palette, kPanel);
  const PaletteLayout palette = ArrangePalette(layout.palette, sheet.width, e.allCodes(), scroll);
  // The part below the tool buttons. Scrolled slots are cut to it, so they do not slide over the
  // buttons.
  const ViewRect area{layout.palette.x, layout.palette.y + kPaletteTop, layout.palette.w, layout.palette.h - kPaletteTop};
  for (const PaletteHeadingPlace& h : palette.headings)
    if (area.Contains(h.x, h.y)) p.pictures.DrawText(w, h.x, h.y, 7, kDim, h.title);
  for (const PaletteSlotPlace& slot : palette.slots) {
    const ViewRect& r = slot.rect;
    if (r.y + r.h <= area.y || r.y >= area.y + area.h) continue;
    // The slot is one pixel larger than its tile on each side, so this fill remains as a thin
    // frame around the chosen code.
    if (slot.code == e.code()) FillRect(w, r, kHighlight);
    // The rectangle keeps the slot's width but just its visible height; PutTile then skips the
    // tile rows that are scrolled away.
    ViewRect clip{r.x, std::max(r.y, area.y), r.w, std::min(r.y + r.h, area.y + area.h) - std::max(r.y, area.y)};
    PutTile(w, clip, r.x + 1, r.y + 1, kSlotTile, cache.Tile(sheet, slot.code, kSlotTile, e.overlay()));
    // Every slot says its code.
    if (r.y >= area.y && r.y + r.h <= area.y + area.h)
      p.pictures.DrawOutlinedText(w, r.x + 2, r.y + r.h - 11, 6, RGB(0, 0, 0), RGB(255, 255, 255), std::to_string(slot.code));
  }
  // Tested by its top left corner alone. The 16 pixel button may run past the bottom of the area,
  // where the status line is painted over it.
  if (area.Contains(palette.allCodes.x, palette.allCodes.y)) {
    FillRect(w, palette.allCodes, kBox);
    p.pictures.DrawText(w, palette.allCodes.x + 4, palette.allCodes.y + 2, 7, kText,
                        e.allCodes() ? "Hide codes the sheet lacks" : "Show all 109 codes");
  }
  for (int t = 0; t < kToolCount; ++t) {
    ViewRect b = layout.ToolButton(t);
    FillRect(w, b, static_cast<int>(e.tool()) == t ? RGB(70, 110, 170) : kBox);
    p.pictures.DrawText(w, b.x + 3, b.y + 2, 8, kText, kToolLabels[t]);
  }
}

// A value box: the text, and while it is typed the caret, kept in sight.
void DrawValueBox(EditorSession& e, Surface& w, const Platform& p, const ViewRect& box, bool editing,
                  const std::string& value, Colour colour) {
  if (!editing) {
    FillRect(w, box, kBox);
    // Drawn on a surface of the box's own size, so a long value is cut at the box and does not run
    // into its neighbours.
    Surface line(box.w, box.h);
    FillBox(line, 0, 0, box.w, box.h, kBox);
    p.pictures.DrawText(line, 3, 2, kTextPoints, colour, value);
    Blit(w, box.x, box.y, box.w, box.h, line, 0, 0);
    return;
  }
  // The caret is a byte offset into the session's edit text, so while `editing` is true `value`
  // must be that text.
  const int caretX = TextWidth(p.pictures, kTextPoints, value.substr(0, e.caret()));
  // The text slides left once the caret nears the right side. In a box 160 wide a caret at 200
  // gives a shift of 48, and the caret is drawn at 3 + 200 - 48 = 155.
  const int shift = std::max(0, caretX - (box.w - 8));
  Surface line(box.w, box.h);
  FillBox(line, 0, 0, box.w, box.h, RGB(60, 60, 90));
  p.pictures.DrawText(line, 3 - shift, 2, kTextPoints, kText, value);
  FillBox(line, 3 + caretX - shift, 2, 4 + caretX - shift, box.h - 2, kCursor);
  Blit(w, box.x, box.y, box.w, box.h, line, 0, 0);
}

void DrawExtensionPanel(EditorSession& e, Surface& w, const Platform& p, const EditorLayout& layout) {
  FillRect(w, layout.panel, kPanel);
  const std::vector<ExtensionField> fields = ReadExtension(e.model().doc());
  Surface page(layout.panel.w, layout.panel.h);
  FillBox(page, 0, 0, page.width, page.height, kPanel);
  // The layout gives window coordinates while the page starts at 0, 0. These offsets carry each
  // box over.
  const int dx = -layout.panel.x, dy = -layout.panel.y;
  for (size_t i = 0; i < fields.size(); ++i) {
    ViewRect box = layout.ExtensionBox(static_cast<int>(i), e.panelScroll());
    // Boxes hidden wholly behind the heading strip or below the panel are skipped. One that is
    // half behind the strip is still drawn and covered afterwards.
    if (box.y + box.h < layout.panel.y + 24 || box.y > layout.panel.y + layout.panel.h) continue;
    const ExtensionField& f = fields[i];
    p.pictures.DrawText(page, layout.panel.x + 8 + dx, box.y + 3 + dy, 7, kDim, f.label);
    // The offset kExtensionItem keeps these fields apart from the header's items, which share
    // editingItem().
    const bool editing = e.editingItem() == EditorSession::kExtensionItem + static_cast<int>(i);
    ViewRect local{box.x + dx, box.y + dy, box.w, box.h};
    DrawValueBox(e, page, p, local, editing, editing ? e.editText() : f.value, f.editable ? kText : kDim);
  }
  // The strip is painted after the fields, so values scrolled up under it do not show through the
  // heading.
  FillBox(page, 0, 0, page.width, 24, kPanel);
  p.pictures.DrawText(page, 8, 5, kTextPoints, kText,
                      fields.empty() ? "No extension block (F3: header)" : "Extension block (F3: header)");
  Blit(w, layout.panel.x, layout.panel.y, page.width, page.height, page, 0, 0);
}

void DrawPanel(EditorSession& e, Surface& w, const Platform& p, const EditorLayout& layout) {
  if (e.extensionPage()) {
    DrawExtensionPanel(e, w, p, layout);
    return;
  }
  FillRect(w, layout.panel, kPanel);
  const GameDocument& doc = e.model().doc();
  const std::vector<int>& items = PanelItems();
  for (size_t i = 0; i < items.size(); ++i) {
    ViewRect box = layout.ItemBox(static_cast<int>(i));
    const int item = items[i];
    // The map's rows and columns are not header items, so they get their label and value here and
    // HeaderItemOf is not asked about them.
    const char* label = item == kItemRows ? "Map rows" : item == kItemCols ? "cols" : HeaderItemOf(item).title;
    p.pictures.DrawText(w, item == kItemCols ? box.x - 26 : layout.panel.x + 8, box.y + 3, 8, kDim, label);
    const bool editing = e.editingItem() == item;
    const std::string value = editing ? e.editText()
                              : item == kItemRows ? std::to_string(doc.rows())
                              : item == kItemCols ? std::to_string(doc.cols())
                                                  : doc.Item(item);
    DrawValueBox(e, w, p, box, editing, value, kText);
  }
  // Counts from the last item's line, so what follows moves down by itself when PanelItems grows.
  // WarningRow starts from the same line and must keep step: this heading ends up 56 pixels below
  // it and the first warning 74.
  int y = layout.ItemBox(static_cast<int>(items.size()) - 1).y + kItemPitch + 2;
  p.pictures.DrawText(w, layout.panel.x + 8, y, 9, kDim,
                      "Starts: " + std::to_string(e.model().startCount(kTilePlayerStart)) + " player, " +
                          std::to_string(e.model().startCount(kTileBouncerStart)) + " bouncers, " +
                          std::to_string(e.model().startCount(kTileWalkerStart)) + " walkers");
  p.pictures.DrawText(w, layout.panel.x + 8, y + 14, 8, kDim, "F3: the extension block");
  y += 32;
  const int count = static_cast<int>(e.warnings().size());
  p.pictures.DrawText(w, layout.panel.x + 8, y, kTextPoints, kText,
                      count ? "Warnings (" + std::to_string(count) + ", F8 next)" : "Warnings");
  if (!count) p.pictures.DrawText(w, layout.panel.x + 8, y + 18, 9, kDim, "(none)");
  // The list is not scrolled: warnings past the last row are just counted in the line below. When
  // the current one is among them no row is highlighted.
  const int shown = std::min(count, layout.WarningRows());
  for (int i = 0; i < shown; ++i) {
    const EditorWarning& warning = e.warnings()[static_cast<size_t>(i)];
    const ViewRect row = layout.WarningRow(i);
    if (i == e.currentWarning()) FillRect(w, row, kCurrentWarning);
    // The width leaves 4 pixels on each side of the row, and 9 is the size both lines are drawn
    // with.
    const auto lines = WrapText(p.pictures, 9, std::to_string(warning.line) + ":" + std::to_string(warning.col) + " " + warning.text,
                                row.w - 8);
    const Colour colour = warning.level == "error" ? kErrorText : kWarningText;
    p.pictures.DrawText(w, row.x + 4, row.y + 1, 9, colour, lines.first);
    p.pictures.DrawText(w, row.x + 4, row.y + 15, 9, kDim, lines.second);
  }
  // The first row after the list is free for this line, but in a low window it may lie below the
  // panel, so its 14 pixels are checked.
  if (shown < count && layout.WarningRow(shown).y + 14 <= layout.panel.y + layout.panel.h) {
    const ViewRect after = layout.WarningRow(shown);
    p.pictures.DrawText(w, after.x + 4, after.y + 1, 9, kDim, "... " + std::to_string(count - shown) + " more");
  }
}

void DrawStatus(EditorSession& e, Surface& w, const Platform& p, const EditorLayout& layout) {
  FillRect(w, layout.status, kBox);
  const GameDocument& doc = e.model().doc();
  // Whole steps either way: zoom 64 reads "2x" and zoom 8 reads "1/4".
  std::string zoom = e.zoom() >= 32 ? std::to_string(e.zoom() / 32) + "x" : "1/" + std::to_string(32 / e.zoom());
  // The cell under the mouse, else the cursor's; a palette slot under the mouse says what its code does.
  std::string place;
  // INT32_MIN stands for no slot because -1 and other negative numbers can be codes.
  if (e.hoverCode() != INT32_MIN) {
    place = "code " + CodeMeaning(e.hoverCode());
  } else {
    const bool hover = e.hoverRow() >= 0;
    const int r = hover ? e.hoverRow() : e.cursorRow(), c = hover ? e.hoverCol() : e.cursorCol();
    place = "row " + std::to_string(r) + ", col " + std::to_string(c) + ": " + CodeMeaning(doc.Cell(r, c));
  }
  // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole path is shown.
  std::string text = (e.model().dirty() ? "* " : "") + e.path().substr(e.path().rfind('/') + 1) + "   " + place +
                     "   zoom " + zoom + "   " + ToolName(e.tool()) + "   undo " + std::to_string(e.model().undoDepth());
  if (!e.status().empty()) text += "   " + e.status();
  p.pictures.DrawText(w, 6, layout.status.y + 4, kTextPoints, kText, text);
}

// Every key and mouse action, over the map view.
void DrawHelp(Surface& w, const Platform& p, const EditorLayout& layout) {
  static const char* const kLines[] = {
      "Mouse",
      "Left: the tool (palette buttons, Tab, or its key); right: erase",
      "Middle click: pick the code under it; middle drag or Space+drag: pan",
      "Wheel: scroll (Shift: sideways, Ctrl: zoom); over the palette: scroll it",
      "Overview (bottom right): click or drag to move the view",
      "Select tool: drag a box; drag inside the selection to move it",
      "Tools",
      "B paint  E erase  L line  R rectangle  Shift+R filled rectangle",
      "K bucket fill (within the selection when there is one)",
      "S stamp: the selection or copied block as a brush; H, V flip it",
      "P pick the code under the cursor   F fill the selection",
      "Codes",
      "0-9 type a code (digits within a second make one; - after them: negative)",
      "[ ] previous / next code in the palette",
      "Map",
      "Arrows move the cursor (Shift selects)   Space paints   Delete erases",
      "Page Up, Page Down a page; Home, End the row's ends   Escape drops the selection",
      "Ctrl+arrows move the selection   Ctrl+A select all",
      "Ctrl+Shift+A select every cell of the chosen code",
      "Ctrl+R replace the code under the cursor by the chosen one everywhere",
      "Insert: row at the cursor (Shift: column); Ctrl+Delete: remove it (Shift: column)",
      "Alt+arrow: add a row or column at that edge (Alt+Shift: remove one)",
      "Ctrl+C, Ctrl+X, Ctrl+V copy, cut, paste   Ctrl+Z undo   Ctrl+Y redo",
      "View",
      "G grid   O behaviour marks   M overview   + - zoom   Ctrl+0 zoom 1x",
      "File and game",
      "F2 header items (Tab next, arrows move the caret, Enter takes, Esc drops)",
      "F3 the panel shows the extension block: colours, physics, menu sounds, skin",
      "F5 play-test (Shift: from the cursor)   F8 next warning (Shift: previous)",
      "Ctrl+S save   Ctrl+Shift+S save as, with the game's files",
      "Ctrl+O open a game   Ctrl+Shift+O one of the games edited lately",
      "Marks: blue walls, red-cross hazards, gold goals, green hatch passes unharmed",
      "Any key or click closes this help"};
  // Over the whole window; in two narrower columns when one does not fit its height.
  const int count = static_cast<int>(sizeof kLines / sizeof *kLines);
  // Sized from the window and the status line's top, which stays uncovered; max keeps the size
  // from going negative in a tiny window.
  const ViewRect box{10, 10, std::max(0, w.width - 20), std::max(0, layout.status.y - 20)};
  // The 33 lines need 33 * 16 + 16 = 544 pixels in one column; a lower box gets two.
  const int columns = count * 16 + 16 <= box.h ? 1 : 2;
  const int lineH = columns == 1 ? 16 : std::max(12, std::min(16, (box.h - 16) / ((count + 1) / 2)));
  const int points = columns == 1 ? 9 : 8;
  FillRect(w, box, RGB(16, 16, 20));
  Frame(w, box.x, box.y, box.w, box.h, 2, kCursor);
  Surface text(std::max(1, box.w - 8), std::max(1, box.h - 8));
  FillBox(text, 0, 0, text.width, text.height, RGB(16, 16, 20));
  // In two columns a long line goes on over a second one, each column cut to its width.
  struct Shown {
    std::string text;
    bool heading;
  };
  std::vector<Shown> shown;
  const int columnW = text.width / columns;
  for (int i = 0; i < count; ++i) {
    const std::string line = kLines[i];
    // A line without a space counts as a heading. One that has spaces must be named here, or it is
    // drawn as ordinary text.
    const bool heading = line.find(' ') == std::string::npos || line == "File and game";
    if (columns == 1 || heading) {
      shown.push_back({line, heading});
      continue;
    }
    const auto [first, rest] = WrapText(p.pictures, points, line, columnW - 16);
    shown.push_back({first, false});
    // Two spaces mark the second half as a continuation and not an entry of its own.
    if (!rest.empty()) shown.push_back({"  " + rest, false});
  }
  // Rounded up, so the left column takes the odd line: 45 lines give 23 and 22.
  const int perColumn = (static_cast<int>(shown.size()) + columns - 1) / columns;
  const int step = columns == 1 ? lineH : std::max(10, std::min(16, (text.height - 4) / std::max(1, perColumn)));
  for (int c = 0; c < columns; ++c) {
    // A surface for each column cuts what is still too wide, so the left column cannot run into
    // the right one.
    Surface column(columnW, text.height);
    FillBox(column, 0, 0, column.width, column.height, RGB(16, 16, 20));
    for (int i = c * perColumn; i < std::min(static_cast<int>(shown.size()), (c + 1) * perColumn); ++i) {
      const Shown& l = shown[static_cast<size_t>(i)];
      p.pictures.DrawText(column, l.heading ? 2 : 14, 2 + (i - c * perColumn) * step, l.heading ? points + 1 : points,
                          l.heading ? kCursor : kText, l.text);
    }
    Blit(text, c * columnW, 0, column.width, column.height, column, 0, 0);
  }
  Blit(w, box.x + 4, box.y + 4, text.width, text.height, text, 0, 0);
}

// The play-test's 224x224 picture, enlarged as the map is, in the middle of the map view.
void DrawPlayTest(EditorSession& e, Surface& w, const Platform& p) {
  const ViewRect& v = e.mapView();
  FillRect(w, v, kOutside);
  const Surface& pic = e.playGame()->picture1;
  // A whole factor keeps the pixels square. Zoom 64 with 32 pixel cells allows 2, and a 224 pixel
  // picture in a 500 pixel view also allows 2. A zoom below one cell size, or a view smaller than
  // the picture, gives 0 and is raised to 1.
  const int scale = std::max(1, std::min({e.zoom() / kTileSize, v.w / pic.width, v.h / pic.height}));
  const int x0 = v.x + (v.w - pic.width * scale) / 2, y0 = v.y + (v.h - pic.height * scale) / 2;
  for (int y = 0; y < pic.height * scale; ++y) {
    // At scale 1 the picture may still be larger than the view, so its corner can be negative.
    // Rows and pixels are therefore tested against the window itself.
    if (y0 + y < 0 || y0 + y >= w.height) continue;
    uint32_t* out = &w.pixels[static_cast<size_t>(y0 + y) * w.width];
    const uint32_t* in = &pic.pixels[static_cast<size_t>(y / scale) * pic.width];
    for (int x = 0; x < pic.width * scale; ++x)
      if (x0 + x >= 0 && x0 + x < w.width) out[x0 + x] = in[x / scale];
  }
  Frame(w, x0 - 2, y0 - 2, pic.width * scale + 4, pic.height * scale + 4, 2, kCursor);
  // The failure covers the top 24 pixels of the picture, and the rest of the last frame stays in
  // sight.
  if (!e.playFailure().empty()) {
    FillBox(w, x0, y0, x0 + pic.width * scale, y0 + 24, kBox);
    p.pictures.DrawText(w, x0 + 6, y0 + 4, kTextPoints, kText, e.playFailure());
  }
}

}  // namespace

EditorLayout EditorLayout::For(int width, int height) {
  EditorLayout l;
  const int h = height - kStatusHeight;
  l.palette = {0, 0, kPaletteWidth, h};
  l.panel = {width - kPanelWidth, 0, kPanelWidth, h};
  // The map gets what the two fixed columns leave: a window 1000 wide gives 1000 - 172 - 250 =
  // 578.
  l.map = {kPaletteWidth, 0, width - kPaletteWidth - kPanelWidth, h};
  l.status = {0, h, width, kStatusHeight};
  return l;
}

ViewRect EditorLayout::ToolButton(int tool) const {
  // Buttons run in rows of five: tool 6 is the second of the second row, at 37, 26 from the
  // palette's corner.
  return {palette.x + 4 + (tool % kToolsPerRow) * 33, palette.y + 4 + (tool / kToolsPerRow) * 22, 31, 20};
}

ViewRect EditorLayout::ItemBox(int row) const {
  const std::vector<int>& items = PanelItems();
  const int item = items[static_cast<size_t>(row)];
  // The map's rows and columns share the last line.
  const int line = item == kItemCols ? row - 1 : row;
  const int x = panel.x + 8 + kItemLabel, width = panel.w - 16 - kItemLabel;
  const int y = panel.y + 8 + line * kItemPitch;
  // In a 250 pixel panel `width` is 160: the rows box takes 50, the columns box starts at 80, and
  // the 30 pixels between hold the label that DrawPanel writes 26 left of it.
  if (item == kItemRows) return {x, y, width / 2 - 30, 18};
  if (item == kItemCols) return {x + width / 2, y, width / 2, 18};
  return {x, y, width, 18};
}

ViewRect EditorLayout::ExtensionBox(int index, int scroll) const {
  // The first field starts 28 pixels down, clear of the 24 pixel heading strip, and `scroll` moves
  // the fields up from there.
  return {panel.x + 8 + kExtensionLabel, panel.y + 28 + index * 20 - scroll, panel.w - 16 - kExtensionLabel, 17};
}

ViewRect EditorLayout::WarningRow(int index) const {
  const int top = ItemBox(static_cast<int>(PanelItems().size()) - 1).y + kItemPitch + kWarningsTop;
  return {panel.x + 4, top + index * kWarningPitch, panel.w - 8, kWarningPitch - 2};
}

int EditorLayout::WarningRows() const {
  // One row is kept for the "more" line.
  const int room = panel.y + panel.h - WarningRow(0).y;
  // With 200 pixels of room, 200 / 30 is 6, less one gives 5 rows. A panel too low for any gives 0
  // and not a negative count.
  return std::max(0, room / kWarningPitch - 1);
}

PaletteLayout ArrangePalette(const ViewRect& palette, int sheetWidth, bool all, int scroll) {
  PaletteLayout out;
  // `scroll` goes into the positions, so the slots come out in window coordinates and may lie
  // above or below the palette's visible part.
  const int left = palette.x + 4, top = palette.y + kPaletteTop - scroll;
  int x = left, y = top;
  // Small groups share a line; the decorations take whole lines.
  for (const PaletteGroup& g : PaletteGroups(sheetWidth, all)) {
    const int n = static_cast<int>(g.codes.size());
    // A group with a single code is given 48 pixels instead of 28, so its heading has some room
    // before the next group.
    const int width = std::max(n, 2) * kSlot - (n < 2 ? 8 : 0);
    // A group moves to a new line when it does not fit in the 168 pixels of six slots, or when it
    // needs lines of its own. Two groups of three do not share one: the second starts at 88 and
    // needs 84, which makes 172.
    if (x > left && (x + std::min(width, kSlotsPerRow * kSlot) > left + kSlotsPerRow * kSlot || n > kSlotsPerRow)) {
      x = left;
      y += kHeadingHeight + kSlot + 2;
    }
    out.headings.push_back({g.title, x, y});
    for (int i = 0; i < n; ++i) {
      out.slots.push_back({g.codes[static_cast<size_t>(i)],
                           {x + (i % kSlotsPerRow) * kSlot, y + kHeadingHeight + (i / kSlotsPerRow) * kSlot, kSlotTile + 2,
                            kSlotTile + 2}});
    }
    if (n > kSlotsPerRow) {
      x = left;
      // 14 codes take three rows of slots, so the next group starts 13 + 3 * 28 + 2 = 99 pixels
      // lower.
      y += kHeadingHeight + ((n + kSlotsPerRow - 1) / kSlotsPerRow) * kSlot + 2;
    } else {
      x += width + 4;
    }
  }
  // Closes a line still open after the last small group, so the button does not land on its slots.
  if (x > left) y += kHeadingHeight + kSlot + 2;
  out.allCodes = {left, y + 2, kSlotsPerRow * kSlot - 4, 16};
  // Both `y` and `top` contain the scroll, so it cancels out and the height is the same at any
  // scroll position. The tool buttons' part is included.
  out.height = y + 20 - top + kPaletteTop;
  return out;
}

ViewRect OverviewBox(const ViewRect& v, int rows, int cols) {
  const int maxW = std::min(kOverviewMaxW, v.w / 3), maxH = std::min(kOverviewMaxH, v.h / 3);
  // Fits the width first and turns to the height when that comes out too tall, keeping the map's
  // proportions. With limits of 180 and 135, a map of 50 rows and 100 columns gets 180 x 90, and a
  // square one 135 x 135.
  int w = maxW, h = static_cast<int>(static_cast<long long>(maxW) * rows / std::max(1, cols));
  if (h > maxH) {
    h = maxH;
    w = static_cast<int>(static_cast<long long>(maxH) * cols / std::max(1, rows));
  }
  // A very long and narrow map would round to no pixels on its short side.
  w = std::max(w, 1), h = std::max(h, 1);
  return {v.x + v.w - w - 8, v.y + v.h - h - 8, w, h};
}

const std::vector<int>& PanelItems() {
  // The order is the order of the lines in the panel. Rows and columns must stay together at the
  // end, since ItemBox puts them on one line and the text below is placed from the last item.
  static const std::vector<int> items = {kItemTitle,      kItemNote,      kItemTimeLimit, kItemWalkPeriod,
                                         kItemJumpSound,  kItemStompSound, kItemClearSound, kItemMissSound,
                                         kItemTune,       kItemRows,       kItemCols};
  return items;
}

const TileCache::Sized& TileCache::Build(const Surface& sheet, int size, bool marked) {
  Sized sized;
  sized.size = size;
  sized.marked = marked;
  // One block holds the pictures of all codes at this size, one after another, so Tile can find a
  // code by arithmetic.
  sized.pixels.resize(static_cast<size_t>(kCodeCount) * size * size);
  std::vector<uint32_t> full(kTileSize * kTileSize);
  for (int code = kMinCode; code <= kMaxCode; ++code) {
    CodePicture(sheet, code, marked, full.data());
    uint32_t* out = &sized.pixels[static_cast<size_t>(code - kMinCode) * size * size];
    // Nearest pixel when enlarging, the average of each block when shrinking.
    const int block = std::max(1, kTileSize / size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Size 8 averages blocks of 4 x 4 from a 32 pixel tile. Size 64 has block 1 and doubles
        // each pixel. Size 24 also has block 1, so it picks single pixels: its last column, 23,
        // reads column 30.
        const int sx = x * kTileSize / size, sy = y * kTileSize / size;
        unsigned r = 0, g = 0, b = 0;
        for (int by = 0; by < block; ++by)
          for (int bx = 0; bx < block; ++bx) {
            // The clamp keeps a block that starts near the edge from reading past the tile; the
            // last pixel is then counted more than once.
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

const uint32_t* TileCache::Tile(const Surface& sheet, int code, int size, bool marked) {
  // Pictures are tied to the sheet by its address, so a different Surface empties the cache. New
  // pixels in the same Surface are not noticed here.
  if (sheet_ != &sheet) {
    tiles_.clear();
    sheet_ = &sheet;
  }
  const Sized* found = nullptr;
  for (const Sized& s : tiles_)
    if (s.size == size && s.marked == marked) found = &s;
  if (!found) found = &Build(sheet, size, marked);
  // A code out of range gets the picture of the nearest valid one instead of an address outside
  // the block.
  return &found->pixels[static_cast<size_t>(std::clamp(code, kMinCode, kMaxCode) - kMinCode) * size * size];
}

const Surface& OverviewCache::Picture(const GameDocument& doc, uint64_t revision, const ViewRect& box, TileCache& tiles,
                                      const Surface& sheet, bool marked) {
  if (revision == revision_ && picture_.width == box.w && picture_.height == box.h && rows_ == doc.rows() &&
      cols_ == doc.cols() && marked == marked_)
    return picture_;
  picture_.Resize(box.w, box.h);
  // Each pixel the average colour of one sampled cell's tile.
  const uint32_t* colours = tiles.Tile(sheet, kMinCode, 1, marked);
  for (int y = 0; y < box.h; ++y) {
    const int8_t* cells = doc.RowCells(static_cast<int>(static_cast<long long>(y) * doc.rows() / box.h));
    uint32_t* out = &picture_.pixels[static_cast<size_t>(y) * box.w];
    for (int x = 0; x < box.w; ++x) out[x] = colours[cells[static_cast<long long>(x) * doc.cols() / box.w] - kMinCode];
  }
  // The key is stored once the picture is complete, for the comparison at the top of the next
  // call.
  revision_ = revision;
  rows_ = doc.rows();
  cols_ = doc.cols();
  marked_ = marked;
  return picture_;
}

int TextWidth(Pictures& pictures, int sizePoints, const std::string& utf8) {
  if (utf8.empty()) return 0;
  // Measured by printing once into a scratch picture; kept, since panel texts repeat every turn.
  static std::unordered_map<std::string, int> widths;
  // The size is part of the key because the same text has another width at another size.
  const std::string key = std::to_string(sizePoints) + ":" + utf8;
  if (auto it = widths.find(key); it != widths.end()) return it->second;
  // Typing and changing status values keep adding texts, so the table is emptied when it grows
  // past this bound and fills again from what is still drawn.
  if (widths.size() > 8192) widths.clear();
  // Room for every byte at twice the point size, so the text should not be cut before it is
  // measured.
  Surface scratch(static_cast<int>(utf8.size()) * sizePoints * 2 + 16, sizePoints * 3 + 8);
  pictures.DrawText(scratch, 0, 0, sizePoints, RGB(255, 255, 255), utf8);
  int right = 0;
  for (int y = 0; y < scratch.height; ++y)
    for (int x = scratch.width - 1; x >= right; --x)
      if (scratch.At(x, y) != 0) {
        // Each row is searched from the right, down to the best column so far. A last lit pixel in
        // column 41 gives width 42; spaces at the end light nothing and add nothing.
        right = x + 1;
        break;
      }
  return widths[key] = right;
}

void DrawEditor(EditorSession& e, Surface& w, const Platform& p) {
  FillBox(w, 0, 0, w.width, w.height, kBackground);
  if (e.playTesting()) {
    DrawPlayTest(e, w, p);
  } else {
    // The map comes before the palette and panel because its outlines may run a little outside the
    // view, and they cover that.
    DrawMap(e, w, e.tiles_, e.sheet_);
    if (e.overview()) DrawOverview(e, w, e.overview_, e.tiles_, e.sheet_);
  }
  DrawPalette(e, w, p, e.tiles_, e.sheet_, e.layout_, e.paletteScroll_);
  DrawPanel(e, w, p, e.layout_);
  DrawStatus(e, w, p, e.layout_);
  // During a play-test the help stays hidden even when it is switched on, so the game's picture is
  // not covered.
  if (e.help() && !e.playTesting()) DrawHelp(w, p, e.layout_);
}

}  // namespace qv
